// The access check made on an account's behalf agrees with the kernel: for
// folders and files of many owners, modes and ACLs, each right the check
// grants or denies to another account, or to root, is what a process of that
// account, with its groups, is granted or denied when it asks the kernel.
#include "platform/account_access.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// An account that is not the file's owner, in group 4712 and 4713.
constexpr uid_t kAccount = 4711;
constexpr gid_t kGroup = 4712;
constexpr gid_t kSecondGroup = 4713;
constexpr gid_t kOtherGroup = 4714;
const platform::AccountIds kIds{kAccount, {kGroup, kSecondGroup}};
const platform::AccountIds kRoot{0, {0}};

// Whether the kernel lets a process of the account do `wanted` to path.
bool KernelAllows(const fs::path& path, const platform::AccountIds& account, int wanted) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(account.groups.size(), account.groups.data()) != 0 || ::setgid(account.groups.front()) != 0 ||
        ::setuid(account.uid) != 0)
      ::_exit(2);
    ::_exit(::access(path.c_str(), wanted) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not become the account";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetAcl(const fs::path& path, const std::string& acl) {
  ASSERT_EQ(std::system(("setfacl -m '" + acl + "' '" + path.string() + "'").c_str()), 0) << acl;
}

TEST(AccountMay, AgreesWithTheKernelForEveryRight) {
  ASSERT_EQ(::geteuid(), 0u) << "giving files to other users needs root";
  const testsupport::ScratchFolder scratch;
  struct Case {
    const char* name;
    bool folder;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl;  // setfacl's form; empty for none
  } cases[] = {
      {"owner's only", true, 0, 0, 0700, ""},
      {"others may search", true, 0, 0, 0751, ""},
      {"the account's group may write", true, 0, kGroup, 0770, ""},
      {"its second group may read", false, 0, kSecondGroup, 0640, ""},
      {"owned by the account, owner bits none", true, kAccount, 0, 0077, ""},
      {"named user entry", true, 0, 0, 0700, "u:4711:rwx"},
      {"named user entry, masked", true, 0, 0, 0700, "u:4711:rwx,m::r-x"},
      {"named group entry", false, 0, 0, 0600, "g:4713:r--"},
      {"group entries deny, others allow", true, 0, kGroup, 0705, "g:4713:---"},
      {"named user entry without rights beats others", true, 0, 0, 0707, "u:4711:---"},
      {"another group has an entry", true, 0, 0, 0700, "g:4714:rwx"},
      {"empty mask: the mode decides", true, 0, kGroup, 0705, "u:4711:rwx,m::---"},
      {"search only", true, 0, kOtherGroup, 0771, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = scratch.Path() / c.name;
    if (c.folder) {
      fs::create_directory(path);
    } else {
      platform::FileDescriptor made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
      ASSERT_TRUE(made.Valid());
    }
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (*c.acl) SetAcl(path, c.acl);
    const std::optional<platform::FileAccess> access = platform::ReadFileAccess(path.string());
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->acl.empty(), !*c.acl);
    for (const platform::AccountIds& account : {kIds, kRoot}) {
      for (int wanted : {R_OK, W_OK, X_OK, W_OK | X_OK, R_OK | W_OK | X_OK}) {
        SCOPED_TRACE("uid " + std::to_string(account.uid) + " wants " + std::to_string(wanted));
        EXPECT_EQ(platform::AccountMay(*access, account, static_cast<platform::AccessRights>(wanted)),
                  KernelAllows(path, account, wanted));
      }
    }
  }
}

}  // namespace
