// Pending files and the removal of the temporary files that their killed
// writers left, with writers in other processes and threads.
#include "platform/pending_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

constexpr char kMarker[] = ".part-";

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(RemoveAbandonedPendingFiles, RemovesWhatKilledWritersLeftAndNothingElse) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  const std::string pattern = (folder / "X.part-XXXXXX").string();

  ChildProcess killed({VARDECK_PENDING_FILE_WRITER, (folder / "killed.txt").string(), pattern});
  const fs::path left = killed.ReadLine();
  killed.Kill(SIGKILL);
  killed.Wait();
  ASSERT_TRUE(fs::exists(left));
  ChildProcess writing({VARDECK_PENDING_FILE_WRITER, (folder / "other process.txt").string(), pattern});
  const fs::path written_elsewhere = writing.ReadLine();
  platform::PendingFile here((folder / "this process.txt").string(), pattern);
  ASSERT_TRUE(here.Valid());
  WriteFile(folder / "H.part-Ab12Cd", "made by hand, nobody writes it");

  // Names and kinds of entries that are no temporary file of a pending file.
  const std::vector<std::string> files = {"X.part-Ab12C",   "X.part-Ab12Cde", "X.part-Ab_2Cd", ".part-Ab12Cd",
                                          "X.other-Ab12Cd", "target.txt",     "twin.txt"};
  for (const std::string& name : files) WriteFile(folder / name, "mine");
  fs::create_directory(folder / "D.part-Ab12Cd");
  fs::create_symlink(folder / "target.txt", folder / "L.part-Ab12Cd");
  fs::create_hard_link(folder / "twin.txt", folder / "W.part-Ab12Cd");
  ASSERT_EQ(::mkfifo((folder / "F.part-Ab12Cd").c_str(), 0600), 0);

  platform::RemoveAbandonedPendingFiles(folder.string(), kMarker);

  std::set<std::string> expected(files.begin(), files.end());
  expected.insert({"D.part-Ab12Cd", "L.part-Ab12Cd", "W.part-Ab12Cd", "F.part-Ab12Cd"});
  expected.insert(written_elsewhere.filename());
  expected.insert(fs::path(here.TemporaryPath()).filename());
  EXPECT_EQ(Entries(folder), expected);
  EXPECT_EQ(ReadFile(folder / "target.txt"), "mine");

  // The writers that still live finish their files as if nothing happened.
  EXPECT_TRUE(here.Commit(false));
  writing.CloseInput();
  EXPECT_EQ(writing.ReadLine(), "committed");
  EXPECT_FALSE(ReadFile(folder / "other process.txt").empty());
  EXPECT_TRUE(fs::exists(folder / "this process.txt"));
  EXPECT_FALSE(fs::exists(folder / "killed.txt"));
}

// Writers that create, write and commit pending files all the time while a
// sweeper goes through their folder without a pause: the sweeper never takes
// a file from a writer, in the moment of its creation, while it is written,
// or between its last write and its rename.
TEST(RemoveAbandonedPendingFiles, NeverTakesAFileFromAWriter) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  constexpr int kWriters = 4;
  constexpr int kFilesEach = 100;
  std::atomic<bool> writing{true};
  std::thread sweeper([&] {
    while (writing) platform::RemoveAbandonedPendingFiles(folder.string(), kMarker);
  });
  std::atomic<int> lost{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kFilesEach; ++i) {
        const std::string name = "file " + std::to_string(w) + "-" + std::to_string(i);
        platform::PendingFile file((folder / name).string(), (folder / (name + ".part-XXXXXX")).string());
        if (!file.Valid() || !file.File().WriteAll(name) || !file.Commit(false) ||
            ReadFile(folder / name) != name)
          ++lost;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  writing = false;
  sweeper.join();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(Entries(folder).size(), static_cast<size_t>(kWriters * kFilesEach));
}

// Another user who may rename files in the folder (open to all, not sticky)
// swaps a file of theirs with a file that a killed writer of ours left, right
// after the sweep has looked at the name (when it asks whether the stem is
// one of ours): the sweep opens their file under our name, and leaves it.
TEST(RemoveAbandonedPendingFiles, NeverRemovesAnotherUsersFileSwappedInAfterTheLook) {
  testsupport::ScratchFolder scratch;
  const fs::path folder = scratch.Path() / "open";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all);
  const fs::path ours = folder / "O.part-Ab12Cd";
  const fs::path theirs = folder / "N.part-Ab12Cd";
  WriteFile(ours, "ours");
  ASSERT_EQ(testsupport::RunAsNobody([&] {
              WriteFile(theirs, "theirs");
              return ::chmod(theirs.c_str(), 0644);
            }),
            0);
  bool swapped = false;

  platform::RemoveAbandonedPendingFiles(folder.string(), kMarker, [&](std::string_view stem) {
    if (stem == "O" && !swapped) {
      swapped = testsupport::RunAsNobody([&] {
                  return ::renameat2(AT_FDCWD, ours.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE);
                }) == 0;
    }
    return true;
  });

  ASSERT_TRUE(swapped);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.insert(ReadFile(entry.path()));
  EXPECT_EQ(left.count("theirs"), 1u) << "their file was removed";
}

}  // namespace
