// Which folders other users could rearrange: owners, mode bits, the sticky
// bit and ACL entries of real folders, judged from the top down.
#include "platform/folder_safety.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/access_control.h"
#include "platform/file_descriptor.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Cause = platform::UnsafeFolder::Cause;

// Trusted besides root: a server account and its group; 65534 and 4713 are
// another user and another group.
constexpr uid_t kServer = 4711;
constexpr gid_t kServerGroup = 4712;
constexpr uid_t kOther = 65534;
constexpr gid_t kOtherGroup = 4713;
const platform::FolderTrust kTrust{{0, kServer}, kServerGroup};

void Own(const fs::path& folder, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

void Grant(const fs::path& folder, mode_t mode, uid_t user, platform::AccessRights rights) {
  const platform::FileDescriptor open(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(platform::GrantUserAccess(open.Get(), mode, user, rights)) << "the file system keeps no ACLs";
}

TEST(FindUnsafeFolder, JudgesOwnerModeStickyBitAndAclOfAFolder) {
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
    const std::optional<platform::UnsafeFolder> found = platform::FindUnsafeFolder(folder.string(), kTrust);
    ASSERT_EQ(found.has_value(), c.cause.has_value());
    if (!found) continue;
    EXPECT_EQ(found->folder, folder.string());
    EXPECT_EQ(found->cause, *c.cause);
    EXPECT_EQ(found->id, c.id);
  }
}

// A folder above the path counts as much as the path's own, and so does
// the folder a link leads to; of a path that does not exist, the folders
// that do.
TEST(FindUnsafeFolder, JudgesEveryFolderAboveThePathAsItResolves) {
  const testsupport::ScratchFolder scratch;
  const fs::path open = scratch.Path() / "open";
  fs::create_directories(open / "private");
  Own(open, 0, 0, 0777);
  Own(open / "private", 0, 0, 0700);
  const fs::path safe = scratch.Path() / "safe";
  fs::create_directory(safe);
  Own(safe, 0, 0, 0755);
  fs::create_directory_symlink(open / "private", safe / "link");

  for (const fs::path& path : {open / "private", open / "missing" / "repository", safe / "link"}) {
    SCOPED_TRACE(path);
    const std::optional<platform::UnsafeFolder> found = platform::FindUnsafeFolder(path.string(), kTrust);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->folder, open.string());
    EXPECT_EQ(found->cause, Cause::OthersWrite);
    EXPECT_EQ(found->mode, 0777u);
  }
  EXPECT_FALSE(platform::FindUnsafeFolder((safe / "missing" / "repository").string(), kTrust).has_value());
}

}  // namespace
