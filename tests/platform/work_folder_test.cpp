// Work folders: private from their first moment, never made where a name
// exists, removed with their contents; and the removal of those that killed
// owners left, with owners in another process and in this one.
#include "platform/work_folder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A set of file names, so that comparisons ignore the order of the directory listing.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(WorkFolder, IsPrivateTakesNoExistingNameAndGoesWithEverythingInIt) {
  const testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  fs::create_directory(folder / "elsewhere");
  // A link to a real directory, to check that creation never goes through an existing name.
  fs::create_directory_symlink(folder / "elsewhere", folder / "planted");
  {
    const platform::WorkFolder work((folder / "work").string());
    ASSERT_TRUE(work.Valid());
    struct stat info {};
    // lstat, so a link in place of the folder would show as a link rather than as its target.
    ASSERT_EQ(::lstat(work.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Exactly 0700: permission bits only, with the file-type bits masked off.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    fs::create_directory(fs::path(work.Path()) / "inner");
    std::ofstream(fs::path(work.Path()) / "inner" / "database") << "made by the server";

    for (const char* taken : {"work", "planted"}) {
      SCOPED_TRACE(taken);
      // Cleared first, so the check sees the errno of this attempt only.
      errno = 0;
      const platform::WorkFolder again((folder / taken).string());
      EXPECT_FALSE(again.Valid());
      // Both a folder and a link already using the name are refused with EEXIST.
      EXPECT_EQ(errno, EEXIST);
    }
    const platform::WorkFolder random((folder / "X.fdb.work-XXXXXX").string());
    ASSERT_TRUE(random.Valid());
    EXPECT_TRUE(fs::path(random.Path()).filename().string().starts_with("X.fdb.work-"));
    // The trailing XXXXXX is replaced by exactly six characters.
    EXPECT_EQ(fs::path(random.Path()).filename().string().size(), std::string("X.fdb.work-").size() + 6);
  }
  // Leaving the scope removed all three work folders, contents included. The link and its target
  // were left alone.
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"elsewhere", "planted"}));
  // The link's target stayed empty, so no creation went through the link.
  EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

// A mount and a link inside a work folder lead to what is not the folder's:
// its removal leaves them untouched. The mounts are made in a mount
// namespace of a child of the test's own, which they die with.
TEST(WorkFolder, RemovalCrossesNoMountAndFollowsNoLink) {
  const testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  for (const char* other : {"mounted", "bound", "linked"}) {
    fs::create_directory(folder / other);
    std::ofstream(folder / other / "keep") << "not the work folder's";
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A mount namespace of its own, with "/" made private recursively so that no mount spreads
    // back to the test. Exit code 77 means this was not permitted, and the test is then skipped.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(77);
    platform::WorkFolder work((folder / "work").string());
    if (!work.Valid()) ::_exit(2);
    const fs::path inside(work.Path());
    fs::create_directory(inside / "tmpfs");
    fs::create_directory(inside / "deeper");
    fs::create_directory(inside / "deeper" / "bind");
    fs::create_directory_symlink(folder / "linked", inside / "link");
    std::ofstream(inside / "own") << "the work folder's";
    if (::mount("tmpfs", (inside / "tmpfs").c_str(), "tmpfs", 0, nullptr) != 0) ::_exit(77);
    std::ofstream(inside / "tmpfs" / "keep") << "on another filesystem";
    if (::mount((folder / "bound").c_str(), (inside / "deeper" / "bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(77);
    // Remove returns false because entries on other mounts cannot be removed.
    const bool removed = work.Remove();
    const bool tmpfs_kept = fs::exists(inside / "tmpfs" / "keep");
    const bool own_gone = !fs::exists(inside / "own") && !fs::exists(inside / "link");
    ::_exit(removed ? 3 : !tmpfs_kept ? 4 : !own_gone ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this process may not make mounts in a namespace of its own";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: removal said it removed all; 4: the tmpfs lost its file; "
                                       "5: the folder's own entries stayed";
  // The folders outside kept their files, so removal neither went through the link nor removed the
  // bound folder's contents.
  for (const char* other : {"mounted", "bound", "linked"})
    EXPECT_EQ(Entries(folder / other), std::set<std::string>{"keep"}) << other;
}

TEST(RemoveAbandonedWorkFolders, RemovesWhatKilledOwnersLeftAndNothingElse) {
  const testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.Path();
  const std::string pattern = (folder / "X.fdb.work-XXXXXX").string();
  int made[2];
  ASSERT_EQ(::pipe(made), 0);
  const pid_t owner = ::fork();
  ASSERT_GE(owner, 0);
  // The child ends by _exit, so the destructor never runs and the folder with its partial file
  // stays, as if the owner had been killed.
  if (owner == 0) {
    // Killed, as far as the folder knows: the process ends without removing it.
    const platform::WorkFolder work(pattern);
    std::ofstream(fs::path(work.Path()) / "database") << "partial";
    const std::string path = work.Path();
    ::_exit(::write(made[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1);
  }
  ::close(made[1]);
  char buffer[4096];
  // One read is enough for the path, which is under 4096 bytes.
  const ssize_t length = ::read(made[0], buffer, sizeof buffer);
  ::close(made[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(owner, &status, 0), owner);
  ASSERT_GT(length, 0);
  const fs::path left(std::string(buffer, static_cast<size_t>(length)));
  ASSERT_TRUE(fs::exists(left / "database"));
  // A folder whose owner, this process, is alive must survive the sweep.
  const platform::WorkFolder live(pattern);
  ASSERT_TRUE(live.Valid());

  // Decoys, each with one difference from an abandoned folder: another stem, a plain file, another
  // owner, another marker. All of them must stay.
  fs::create_directory(folder / "Y.fdb.work-Ab12Cd");                // another stem
  std::ofstream(folder / "X.fdb.work-Cd34Ef") << "a file, no folder";  // not a folder
  fs::create_directory(folder / "X.fdb.work-Ef56Gh");                // another user's
  // Gives the folder to another user id, so the sweep must leave it even though its stem and
  // marker match.
  ASSERT_EQ(::chown((folder / "X.fdb.work-Ef56Gh").c_str(), 65534, 65534), 0);
  fs::create_directory(folder / "X.fdb.other-Gh78Ij");               // another marker

  // The sweep gets the folder, the marker and a predicate that accepts only the stem "X.fdb".
  platform::RemoveAbandonedWorkFolders(folder.string(), ".work-",
                                       [](std::string_view stem) { return stem == "X.fdb"; });

  // Only the folder the child left is gone.
  EXPECT_EQ(Entries(folder),
            (std::set<std::string>{fs::path(live.Path()).filename(), "Y.fdb.work-Ab12Cd", "X.fdb.work-Cd34Ef",
                                   "X.fdb.work-Ef56Gh", "X.fdb.other-Gh78Ij"}));
}

}  // namespace
