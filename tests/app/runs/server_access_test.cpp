// Sharing what a run made with the database server's account: a mode that
// cannot be set is the run's error, whether or not the account needs an
// entry of its own.
#include "app/runs/server_access.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

// The file belongs to root, so the users below may open it but not change
// its mode: fchmod fails with the system's "Operation not permitted". As the
// server's own account nothing else is needed; as nobody the account's entry
// and group cannot be given either.
TEST(ServerAccess, AModeThatCannotBeSetFailsTheRun) {
  testsupport::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "X.gbk").string();
  std::ofstream(path) << "backup";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  for (const char* user : {"firebird", "nobody"}) {
    SCOPED_TRACE(user);
    // Without close-on-exec, so that the child keeps it.
    platform::FileDescriptor file(::open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(file.Valid());

    const int outcome = testsupport::RunAsUser(user, [&] {
      try {
        app::ShareWithServer(file, path, 0640, 04);
      } catch (const std::runtime_error& error) {
        return std::string(error.what()) ==
                       "Cannot change the permissions of \"" + path + "\". Operation not permitted"
                   ? 0
                   : 2;
      }
      return 1;
    });

    EXPECT_EQ(outcome, 0) << (outcome == 1 ? "no error" : "another error");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
  }
}

}  // namespace
}  // namespace apptest
