// Renaming without replacing where the system cannot refuse a taken name in
// the rename itself: a process whose sandbox forbids renameat2 (a seccomp
// filter answering ENOSYS, as container runtimes had it) takes the link and
// unlink way. Every file system here refuses a taken name itself, so the
// filter stands in for one that cannot; link and unlink stay the system's.
#include "platform/rename_no_replace.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace platformtest {
namespace {

namespace fs = std::filesystem;

// Makes renameat2 fail with ENOSYS in this process from now on.
bool ForbidRenameat2() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

nlink_t Links(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_nlink : 0;
}

// As `user`, without renameat2: 0 when the rename reported success, else
// its errno (100 when the filter could not be set).
int RenameWithoutRenameat2(const char* user, const fs::path& from, const fs::path& to) {
  return testsupport::RunAsUser(user, [&] {
    if (!ForbidRenameat2()) return 100;
    return platform::RenameNoReplace(from, to) ? 0 : errno;
  });
}

// A free name gets the file and the old name goes; a taken name is refused
// and both stay; an old name that cannot be removed (its folder is root's,
// the file nobody's) fails the rename and takes back the new name, so that
// the file never ends with two names.
TEST(RenameNoReplace, WithoutRenameat2ALinkAndAnUnlinkMoveTheFileOrNothing) {
  testsupport::ScratchFolder scratch;
  const fs::path closed = scratch.Path() / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms(0755));
  const fs::path open = scratch.Path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0777));
  std::ofstream(open / "taken") << "other";
  const struct Case {
    const char* name;
    const char* user;
    fs::path from;
    fs::path to;
    int error;
  } cases[] = {
      {"a free name", "root", open / "a", open / "b", 0},
      {"a taken name", "root", open / "c", open / "taken", EEXIST},
      {"an old name that cannot be removed", "nobody", closed / "d", open / "d", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(c.from) << "file";
    const passwd* owner = ::getpwnam(c.user);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(::chown(c.from.c_str(), owner->pw_uid, owner->pw_gid), 0);

    EXPECT_EQ(RenameWithoutRenameat2(c.user, c.from, c.to), c.error);

    if (c.error == 0) {
      EXPECT_FALSE(fs::exists(c.from));
      EXPECT_EQ(ReadFile(c.to), "file");
      EXPECT_EQ(Links(c.to), 1u);
    } else {
      EXPECT_EQ(ReadFile(c.from), "file");
      EXPECT_EQ(Links(c.from), 1u) << "the file has a second name";
    }
  }
  EXPECT_EQ(ReadFile(open / "taken"), "other");
  EXPECT_FALSE(fs::exists(open / "d")) << "the new name stayed";
}

}  // namespace
}  // namespace platformtest
