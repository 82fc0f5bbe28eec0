// Concurrent writers, readers and writers that die: no value and no old file
// is lost, no reader sees half a file, and nothing is left beside the file.
// A file that no INI file can be is refused at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_file.h"
#include "platform/pending_file.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Key(int writer, int n) { return "Writer" + std::to_string(writer) + "Key" + std::to_string(n); }

// A section of many keys, so that writing the file takes many write calls.
std::string BigFile() {
  std::string content = "[Tasks]\n";
  for (int i = 0; i < 1000; ++i) content += "Filler" + std::to_string(i) + "=" + std::string(60, 'f') + "\n";
  return content;
}

::testing::AssertionResult HoldsAllFiller(const platform::IniFile& ini) {
  for (int i = 0; i < 1000; ++i) {
    if (ini.Read("Tasks", "Filler" + std::to_string(i)) != std::string(60, 'f')) {
      return ::testing::AssertionFailure() << "Filler" << i << " lost";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(IniFileSafetyTest, ConcurrentWritersInManyProcessesLoseNoValue) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "shared.ini").string());
  constexpr int kWriters = 8;
  constexpr int kKeys = 200;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 0; n < kKeys; ++n) {
        if (!ini.Write("Shared", Key(w, n), std::to_string(w * 1000 + n))) ::_exit(1);
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  int lost = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kKeys; ++n) {
      if (ini.Read("Shared", Key(w, n)) != std::to_string(w * 1000 + n)) ++lost;
    }
  }
  EXPECT_EQ(lost, 0);
}

TEST(IniFileSafetyTest, WriterKilledWhileWritingLeavesTheOldFileWhole) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "vardeck.ini").string());
  const std::string old = BigFile();
  std::ofstream(ini.Path(), std::ios::binary) << old;

  // The file-size limit kills the writer (SIGXFSZ) halfway through writing
  // the new content.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit noCore{0, 0};
    const rlimit half{old.size() / 2, old.size() / 2};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &half);
    ini.Write("Tasks", "LastBackup", "/backups/db.fbk");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not stopped mid-write";
  EXPECT_TRUE(Get(ini.Path()) == old) << "the old file did not stay whole";

  ASSERT_TRUE(ini.Write("Tasks", "LastBackup", "/backups/db.fbk"));
  EXPECT_EQ(ini.Read("Tasks", "LastBackup"), "/backups/db.fbk");
  EXPECT_TRUE(HoldsAllFiller(ini));
}

TEST(IniFileSafetyTest, WriterKilledAtAnyMomentLeavesAFileThatReadsWhole) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "vardeck.ini").string());
  std::ofstream(ini.Path(), std::ios::binary) << BigFile();

  for (int round = 0; round < 20; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 0;; ++n) ini.Write("Tasks", "Counter", std::to_string(n));
    }
    ::usleep(static_cast<useconds_t>(200 + 700 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(HoldsAllFiller(ini)) << "round " << round;
    const std::string counter = ini.Read("Tasks", "Counter");
    EXPECT_EQ(counter.find_first_not_of("0123456789"), std::string::npos) << counter;
  }
  // The next writer clears away what the killed ones left.
  ASSERT_TRUE(ini.Write("Tasks", "Counter", "done"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1);
}

// Temporary files of writers killed with SIGKILL, each with half its text:
// the next write removes them, and leaves another file's alone.
TEST(IniFileSafetyTest, TheNextWriterRemovesWhatKilledWritersLeft) {
  testsupport::ScratchFolder scratch;
  const platform::IniFile ini((scratch.Path() / "vardeck.ini").string());
  std::ofstream(ini.Path(), std::ios::binary) << "[A]\nx=1\n";
  const fs::path other = scratch.Path() / "other.ini";
  for (const std::string& path : {ini.Path(), ini.Path(), ini.Path(), other.string()}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      platform::PendingFile pending(path, path + ".tmp-XXXXXX", 0600);
      pending.File().WriteAll("[A]\nx=");
      ::kill(::getpid(), SIGKILL);
    }
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  }
  auto leftovers = [&](const fs::path& of) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(scratch.Path()))
      if (entry.path().filename().string().starts_with(of.filename().string() + ".tmp-")) ++count;
    return count;
  };
  ASSERT_EQ(leftovers(ini.Path()), 3);

  ASSERT_TRUE(ini.Write("A", "y", "2"));
  EXPECT_EQ(leftovers(ini.Path()), 0);
  EXPECT_EQ(leftovers(other), 1) << "another file's leftover is not this writer's to remove";
  EXPECT_EQ(Get(ini.Path()), "[A]\nx=1\ny=2\n");
}

// The user nobody owns the file in a folder that takes no new file, so each
// write rewrites the file in place; a reader meanwhile sees either version
// whole, never a file cut short or one with the old tail behind the new text.
TEST(IniFileSafetyTest, AReaderDuringRewritesInPlaceSeesTheFileWhole) {
  testsupport::ScratchFolder scratch;
  const fs::path closed = scratch.Path() / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const platform::IniFile ini((closed / "vardeck.ini").string());
  const std::string shorter = "short";
  const std::string longer(2000, 'l');
  std::ofstream(ini.Path(), std::ios::binary) << "[Task]\nKey=" << shorter << "\n[Other]\nUser=SYSDBA\n";
  ASSERT_EQ(::chown(ini.Path().c_str(), 65534, 65534), 0);

  std::atomic<bool> writing{true};
  int failures = -1;
  std::thread writer([&] {
    failures = testsupport::RunAsNobody([&] {
      for (int n = 0; n < 1000; ++n)
        if (!ini.Write("Task", "Key", n % 2 == 0 ? longer : shorter)) return 1;
      return 0;
    });
    writing = false;
  });
  int reads = 0;
  int cut = 0;
  while (writing) {
    const platform::IniValues values = ini.ReadAll();
    const std::string key = values.Read("Task", "Key");
    ++reads;
    if (values.SectionNames() != std::vector<std::string>{"Task", "Other"} || (key != shorter && key != longer) ||
        values.Read("Other", "User") != "SYSDBA")
      ++cut;
    // A moment without the shared lock, so that the writer gets its turn.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  writer.join();
  EXPECT_EQ(failures, 0) << "a write failed";
  EXPECT_GT(reads, 0);
  EXPECT_EQ(cut, 0) << "of " << reads << " reads";
  EXPECT_EQ(std::distance(fs::directory_iterator(closed), fs::directory_iterator()), 1) << "a file was left";
}

// Each call on the file in a child limited to 1 second and 128 MiB of memory
// more than it started with: the child's exit code, 0 when every call was
// refused with message.
int CallsRefused(const platform::IniFile& ini, const std::string& message) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{128} << 20);
    const rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_AS, &memory);
    ::alarm(1);
    const std::function<void()> calls[] = {
        [&] { ini.ReadAll(); },
        [&] { ini.Write("Task", "Key", "value"); },
        [&] { ini.CanWrite(); },
    };
    for (int i = 0; i < 3; ++i) {
      try {
        calls[i]();
        ::_exit(10 + i);
      } catch (const platform::IniFileRefused& refused) {
        if (refused.what() != message) ::_exit(20 + i);
      } catch (const std::bad_alloc&) {
        ::_exit(30 + i);
      }
    }
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// A named pipe, a link to a device that never ends and a file of 300 MB
// (sparse) are each refused by every call at once, in bounded memory, with a
// message that names the file; none is changed.
TEST(IniFileSafetyTest, WhatNoIniFileCanBeIsRefusedAtOnce) {
  testsupport::ScratchFolder scratch;
  const fs::path pipe = scratch.Path() / "pipe.ini";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path zero = scratch.Path() / "zero.ini";
  fs::create_symlink("/dev/zero", zero);
  const fs::path huge = scratch.Path() / "huge.ini";
  std::ofstream(huge, std::ios::binary) << "[Task]\nKey=value\n";
  fs::resize_file(huge, 300u << 20);
  const std::string kNotRegular = "it is not a regular file";
  const std::string kTooLarge = "it is larger than 4 MiB";
  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {{pipe, kNotRegular}, {zero, kNotRegular}, {huge, kTooLarge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename());
    const platform::IniFile ini(c.path.string());
    EXPECT_EQ(CallsRefused(ini, "Cannot use the INI file \"" + c.path.string() + "\": " + c.reason), 0)
        << "10+: not refused, 20+: another message, 30+: out of memory, 114: still at it after a second";
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(fs::file_size(huge), 300u << 20);
}

}  // namespace
