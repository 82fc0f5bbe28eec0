// Which paths other users could rearrange: owners, mode bits, the sticky bit
// and ACL entries of real folders, judged from the top down, links on the
// way and who owns them, and the path that the walk resolves.
#include "platform/folder_safety.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/access_control.h"
#include "platform/file_descriptor.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Cause = platform::UnsafeFolder::Cause;

// Trusted besides root: a server account and its group; 65534 and 4713 are
// another user and another group.
constexpr uid_t kServer = 4711;
// kTrust trusts the users root and kServer, and the group kServerGroup.
constexpr gid_t kServerGroup = 4712;
constexpr uid_t kOther = 65534;
constexpr gid_t kOtherGroup = 4713;
const platform::FolderTrust kTrust{{0, kServer}, kServerGroup};

void Own(const fs::path& folder, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

// Opens the folder as a directory and adds an ACL entry for the user. A false return fails the
// test with the message shown.
void Grant(const fs::path& folder, mode_t mode, uid_t user, platform::AccessRights rights) {
  const platform::FileDescriptor open(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(platform::GrantUserAccess(open.Get(), mode, user, rights)) << "the file system keeps no ACLs";
}

// The sticky bit makes a world-writable folder acceptable only if a trusted user owns it. Group
// write is a problem only for an untrusted group, and id then names that group. An ACL entry lets
// an untrusted user write, but one granting only read is accepted. A trusted user's ACL entry does
// not cancel the write right of an untrusted group.
TEST(JudgePath, JudgesOwnerModeStickyBitAndAclOfAFolder) {
  ASSERT_EQ(::geteuid(), 0u) << "giving folders to other users needs root";
  const testsupport::ScratchFolder scratch;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> set_up;
    std::optional<Cause> cause;
    unsigned id;
  } cases[] = {
      {"root's 0755", [](const fs::path& f) { Own(f, 0, 0, 0755); }, std::nullopt, 0},
      {"open to all", [](const fs::path& f) { Own(f, 0, 0, 0777); }, Cause::OthersWrite, 0},
      {"open to all, sticky", [](const fs::path& f) { Own(f, 0, 0, 01777); }, std::nullopt, 0},
      {"another user's, sticky", [](const fs::path& f) { Own(f, kOther, 0, 01777); }, Cause::Owner, kOther},
      {"the server's", [](const fs::path& f) { Own(f, kServer, kServerGroup, 0755); }, std::nullopt, 0},
      {"another group may write", [](const fs::path& f) { Own(f, 0, kOtherGroup, 0775); }, Cause::GroupWrite,
       kOtherGroup},
      {"the server's group may write", [](const fs::path& f) { Own(f, 0, kServerGroup, 0770); }, std::nullopt, 0},
      {"ACL: the server may write",
       [](const fs::path& f) {
         Own(f, 0, 0, 0700);
         Grant(f, 0700, kServer, 07);
       },
       std::nullopt, 0},
      {"ACL: another user may write",
       [](const fs::path& f) {
         Own(f, 0, 0, 0700);
         Grant(f, 0700, kOther, 07);
       },
       Cause::AclUserWrite, kOther},
      {"ACL: another user may read",
       [](const fs::path& f) {
         Own(f, 0, 0, 0700);
         Grant(f, 0700, kOther, 05);
       },
       std::nullopt, 0},
      {"ACL: the folder's other group may write",
       [](const fs::path& f) {
         Own(f, 0, kOtherGroup, 0770);
         Grant(f, 0770, kServer, 07);
       },
       Cause::GroupWrite, kOtherGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = scratch.Path() / c.name;
    fs::create_directory(folder);
    c.set_up(folder);
    // JudgePath returns the resolved path and, when a folder fails, the first folder that failed
    // and why.
    const platform::JudgedPath judged = platform::JudgePath(folder.string(), kTrust);
    const std::optional<platform::UnsafeFolder>& found = judged.unsafe;
    ASSERT_EQ(found.has_value(), c.cause.has_value());
    if (!found) {
      // A path that passes comes back as given here.
      EXPECT_EQ(judged.path, folder.string());
      continue;
    }
    EXPECT_EQ(found->folder, folder.string());
    EXPECT_EQ(found->cause, *c.cause);
    // id holds the uid or gid behind the cause, and 0 when others may write.
    EXPECT_EQ(found->id, c.id);
  }
}

// A folder above the path counts as much as the path's own, and so does
// the folder a link leads to; of a path that does not exist, the folders
// that do.
TEST(JudgePath, JudgesEveryFolderOnTheWay) {
  // No root check is made here, although Own calls chown.
  const testsupport::ScratchFolder scratch;
  const fs::path open = scratch.Path() / "open";
  fs::create_directories(open / "private");
  Own(open, 0, 0, 0777);
  Own(open / "private", 0, 0, 0700);
  const fs::path safe = scratch.Path() / "safe";
  fs::create_directory(safe);
  Own(safe, 0, 0, 0755);
  fs::create_directory_symlink(open / "private", safe / "link");

  // All three paths blame "open" with mode 0777. The first lies below it. The second does not
  // exist past "open". The third passes through a safe folder's link into it.
  for (const fs::path& path : {open / "private", open / "missing" / "repository", safe / "link"}) {
    SCOPED_TRACE(path);
    const std::optional<platform::UnsafeFolder> found = platform::JudgePath(path.string(), kTrust).unsafe;
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->folder, open.string());
    EXPECT_EQ(found->cause, Cause::OthersWrite);
    EXPECT_EQ(found->mode, 0777u);
  }
  // A missing path under a safe folder is accepted and returned as given.
  EXPECT_EQ(platform::JudgePath((safe / "missing" / "repository").string(), kTrust).path,
            (safe / "missing" / "repository").string());
}

// Links are followed only when a trusted user owns them, and their targets
// walked the same way; a path that cannot be walked is refused with the
// reason; what passes comes back as it resolved, without links, "." or "..".
TEST(JudgePath, FollowsOnlyTrustedLinksAndYieldsThePathItResolved) {
  const testsupport::ScratchFolder scratch;
  const fs::path safe = scratch.Path() / "safe";
  fs::create_directories(safe / "real");
  Own(safe, 0, 0, 0755);
  const fs::path sticky = scratch.Path() / "sticky";
  fs::create_directory(sticky);
  Own(sticky, 0, 0, 01777);
  std::ofstream(safe / "file") << "a file";
  fs::create_directory_symlink(safe / "real", safe / "root's");
  // The relative target resolves from the link's own folder: real/../real gives safe/real.
  fs::create_directory_symlink("real/../real", safe / "relative");
  fs::create_directory_symlink(safe / "new", safe / "dangling");
  // The link points at itself, so walking through it must fail.
  fs::create_directory_symlink(safe / "loop", safe / "loop");
  fs::create_symlink("file", safe / "to file");
  fs::create_directory_symlink(safe / "real", sticky / "theirs");
  // lchown changes the owner of the link itself, not that of its target.
  ASSERT_EQ(::lchown((sticky / "theirs").c_str(), kOther, kOtherGroup), 0);
  fs::create_directory_symlink(safe / "real", sticky / "server's");
  ASSERT_EQ(::lchown((sticky / "server's").c_str(), kServer, kServerGroup), 0);

  // resolved is empty for a refused path. at and id name the link or folder that failed and the
  // uid or errno.
  struct Case {
    const char* name;
    std::string path;
    std::string resolved;  // empty when refused
    std::optional<Cause> cause;
    fs::path at;  // what the refusal names
    unsigned id;
  } cases[] = {
      {"root's link", (safe / "root's" / "x").string(), (safe / "real" / "x").string(), {}, {}, 0},
      {"relative link", (safe / "relative").string(), (safe / "real").string(), {}, {}, 0},
      {"the server's link in a sticky folder", (sticky / "server's").string(), (safe / "real").string(), {}, {}, 0},
      {"another user's link in a sticky folder", (sticky / "theirs" / "x").string(), "", Cause::LinkOwner,
       sticky / "theirs", kOther},
      {"link to a folder still to make", (safe / "dangling" / "repository").string(),
       (safe / "new" / "repository").string(), {}, {}, 0},
      {"link to a file", (safe / "to file").string(), (safe / "file").string(), {}, {}, 0},
      {"dots and slashes", safe.string() + "/./real/..//real/x/", (safe / "real" / "x").string(), {}, {}, 0},
      {"back out of a missing folder", (safe / "missing" / ".." / "real").string(), (safe / "real").string(), {}, {},
       0},
      {"link loop", (safe / "loop" / "x").string(), "", Cause::CannotCheck, safe / "loop", ELOOP},
      {"a file on the way", (safe / "file" / "x").string(), "", Cause::CannotCheck, safe / "file", ENOTDIR},
  };
  // Dots, doubled slashes and a trailing slash vanish from the result. A ".." after a missing
  // folder still steps back. A dangling link and a link to a file are followed. The loop and the
  // file on the way give CannotCheck with ELOOP or ENOTDIR.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::JudgedPath judged = platform::JudgePath(c.path, kTrust);
    EXPECT_EQ(judged.path, c.resolved);
    ASSERT_EQ(judged.unsafe.has_value(), c.cause.has_value());
    if (!c.cause) continue;
    EXPECT_EQ(judged.unsafe->cause, *c.cause);
    EXPECT_EQ(judged.unsafe->folder, c.at.string());
    EXPECT_EQ(judged.unsafe->id, c.id);
  }

  const fs::path started_in = fs::current_path();
  // A relative path is resolved against the working directory. The directory is restored
  // afterwards because it is process-wide.
  fs::current_path(safe);
  EXPECT_EQ(platform::JudgePath("root's/x", kTrust).path, (safe / "real" / "x").string()) << "a relative path";
  fs::current_path(started_in);
}

// Root may look into every folder; another user is refused a path below a
// folder that they may not enter, with the system's reason.
TEST(JudgePath, APathBelowAFolderTheUserMayNotEnterIsRefused) {
  const testsupport::ScratchFolder scratch;
  const fs::path closed = scratch.Path() / "closed";
  fs::create_directories(closed / "repository");
  Own(closed, 0, 0, 0700);
  const std::string path = (closed / "repository" / "backups").string();
  // The test process, as root, may enter the 0700 folder, so the path comes back as given.
  EXPECT_EQ(platform::JudgePath(path, kTrust).path, path);

  EXPECT_EQ(testsupport::RunAsNobody([&] {
              // Runs under another account, trusting root and that account, with no trusted group.
              // It is refused at closed/repository, the first folder it cannot look into, with
              // EACCES in id and an empty path. The lambda's 0 or 1 becomes the result checked
              // here.
              const platform::JudgedPath judged = platform::JudgePath(path, {{0, ::geteuid()}, std::nullopt});
              return judged.unsafe && judged.unsafe->cause == Cause::CannotCheck && judged.unsafe->id == EACCES &&
                             judged.unsafe->folder == (closed / "repository").string() && judged.path.empty()
                         ? 0
                         : 1;
            }),
            0);
}

}  // namespace
