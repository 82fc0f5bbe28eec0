// Repositories that the installed program refuses, run from the command line
// as the task scheduler runs it, against the local database server: a folder
// open to all (also one that does not exist yet below it), a path through a
// link loop, and a path below a folder that the run's user may not enter.
// Nothing is created or written in them, and the reason, with the folder,
// reaches standard error.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/app/cli/backup_task_fixture.h"
#include "tests/support/crontab_user.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST_F(BackupTaskTest, ARefusedRepositoryIsLeftUntouchedAndTheReasonReachesStandardError) {
  const fs::path open = scratch_.Path() / "open";
  fs::create_directory(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const fs::path loop = scratch_.Path() / "loop";
  fs::create_directory_symlink(loop, loop);
  const fs::path closed = scratch_.Path() / "closed";
  fs::create_directories(closed / "repository");
  ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
  const fs::path home = scratch_.Path() / "home";
  fs::create_directory(home);
  CrontabUser user(home.string());
  const passwd* account = ::getpwnam(user.Name().c_str());
  ASSERT_NE(account, nullptr);
  ASSERT_EQ(::chown(home.c_str(), account->pw_uid, account->pw_gid), 0);

  struct Case {
    const char* name;
    fs::path location;
    std::optional<fs::path> untouched;  // a folder that holds nothing before and after
    std::string reason;
    bool as_user;  // run as the throwaway user rather than root
  } cases[] = {
      {"open to all", open, open,
       "Unsafe folder \"" + open.string() + "\": other users may write to it (mode 0777)", false},
      {"missing below a folder open to all", open / "missing", open,
       "Unsafe folder \"" + open.string() + "\": other users may write to it (mode 0777)", false},
      {"link loop", loop / "repository", std::nullopt,
       "Cannot check folder \"" + loop.string() + "\": Too many levels of symbolic links", false},
      {"below a folder the run cannot enter", closed / "repository" / "backups", closed / "repository",
       "Cannot check folder \"" + (closed / "repository").string() + "\": Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Task task = NewTask(c.name);
    task.repository = c.location;
    WriteTasks({task});
    RunOptions options;
    if (c.as_user) {
      ASSERT_EQ(::chown(program_.IniFile().c_str(), account->pw_uid, account->pw_gid), 0);
      options.user = account->pw_uid;
    }

    const ProgramResult result = program_.Run({task.name}, options);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    if (c.untouched) {
      EXPECT_EQ(FileNames(*c.untouched), std::set<std::string>{}) << "a refused repository is left untouched";
    }
    EXPECT_EQ(LastBackup(task), "");
  }
}

}  // namespace
}  // namespace testsupport
