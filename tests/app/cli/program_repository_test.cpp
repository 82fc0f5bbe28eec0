// Repositories as administrators set them up, run by the installed program
// against the local database server, as root and as a throwaway user with a
// private group: a safe set-up runs with its test restore; a set-up that is
// refused says which folder and why on standard error (and in the backup
// log, unless the repository itself is refused and so left untouched), and
// its first suggested command, run as printed by the user who saw it, makes
// the same task's next run work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/app/cli/backup_task_fixture.h"
#include "tests/support/crontab_user.h"
#include "tests/support/run_as_nobody.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kServerAccount = "The database server's account \"firebird\"";

// The line of text that starts with `head`, up to its line break (CR LF in
// the backup log, LF on standard error); empty when none does.
std::string LineStarting(const std::string& text, const std::string& head) {
  const size_t at = text.find(head);
  if (at == std::string::npos) return {};
  std::string line = text.substr(at, text.find('\n', at) - at);
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

// The first command a message suggests: from "Mend it with " to the first
// alternative (" or ") or the message's final ".".
std::string FirstMend(const std::string& message) {
  const std::string lead = "Mend it with ";
  const size_t start = message.find(lead);
  if (start == std::string::npos) return {};
  std::string rest = message.substr(start + lead.size());
  for (const char* alternative : {", or ", " or "})
    if (const size_t at = rest.find(alternative); at != std::string::npos) rest.erase(at);
  if (rest.ends_with(".")) rest.pop_back();
  return rest;
}

// Runs a shell command as the user (and group) `user`, or as root.
int RunCommandAs(const std::optional<std::string>& user, const std::string& command) {
  const std::function<int()> body = [&command] {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 127;
  };
  return RunAsUser(user ? user->c_str() : "root", body);
}

class ProgramRepository : public BackupTaskTest {
 protected:
  // A task with a test restore, backing up into repository.
  Task RestoringTask(const std::string& name, const fs::path& repository) {
    Task task = NewTask(name);
    fs::remove(task.repository);
    task.repository = repository;
    task.restore_test = true;
    WriteTasks({task});
    return task;
  }

  // Runs the task as `user` (root when none) and returns the backup log;
  // errors_ takes what the run wrote on standard error.
  std::string RunTask(const Task& task, const std::optional<std::string>& user) {
    RunOptions options;
    if (user) {
      const passwd* account = ::getpwnam(user->c_str());
      EXPECT_NE(account, nullptr);
      if (account) options.user = account->pw_uid;
    }
    const ProgramResult result = program_.Run({task.name}, options);
    EXPECT_EQ(result.exit_code, 0);
    errors_ = result.err;
    return ReadFile(task.repository / "vardeck.log");
  }

  // The task's first run is refused with a message that starts with `head`
  // and says `cause`, asks the server nothing, and leaves no backup. The
  // message is on standard error; a refused repository gets no backup log,
  // nor does a missing one (nothing is made), and any other refusal's log
  // says it too. The first command of the message, run by the same user,
  // makes the next run back up and test-restore.
  void ExpectRefusalWhoseFirstMendWorks(const Task& task, const std::optional<std::string>& user,
                                        const std::string& head, const std::string& cause) {
    const bool missing = !fs::exists(task.repository);
    const std::string log = RunTask(task, user);
    const std::string message = LineStarting(errors_, head);
    ASSERT_THAT(message, HasSubstr(cause)) << log << errors_;
    if (missing || head.starts_with("Unsafe folder")) {
      EXPECT_EQ(log, "") << "a refused repository is left untouched";
      // The notice sends the user to the reason it shows, not to a log.
      EXPECT_THAT(errors_, AllOf(HasSubstr("No backup log was written in " + task.repository.string() +
                                           "; the reason follows.\r\n\r\n" + message),
                                 Not(HasSubstr("examine the backup log"))));
      if (missing) {
        EXPECT_FALSE(fs::exists(task.repository)) << "nothing is made";
      }
    } else {
      EXPECT_THAT(log, AllOf(HasSubstr(kFailed), Not(HasSubstr("gbak:")), Not(HasSubstr(kComplete))));
      EXPECT_EQ(LineStarting(log, head), message);
    }
    EXPECT_EQ(LastBackup(task), "");
    const std::string mend = FirstMend(message);
    ASSERT_FALSE(mend.empty()) << message;
    ASSERT_EQ(RunCommandAs(user, mend), 0) << mend;

    const std::string again = RunTask(task, user).substr(log.size());
    EXPECT_THAT(again, AllOf(HasSubstr(kComplete), Not(HasSubstr(kFailed)))) << mend << "\n" << again;
    EXPECT_THAT(LastBackup(task), HasSubstr("_sales.gbk"));
  }

  // A run that is accepted at once: its backup and test restore work.
  void ExpectWorkingRun(const Task& task, const std::optional<std::string>& user) {
    const std::string log = RunTask(task, user);
    EXPECT_THAT(log, AllOf(HasSubstr(kComplete), Not(HasSubstr(kFailed)))) << log;
    EXPECT_THAT(LastBackup(task), HasSubstr("_sales.gbk"));
  }

  std::string errors_;
};

void Own(const fs::path& folder, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(folder.c_str(), user, group), 0) << folder;
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
}

gid_t GroupOf(const std::string& user) {
  const passwd* account = ::getpwnam(user.c_str());
  return account ? account->pw_gid : 0;
}

uid_t UserOf(const std::string& user) {
  const passwd* account = ::getpwnam(user.c_str());
  return account ? account->pw_uid : 0;
}

// Root's folders: a folder of root's group, which has no other member, is
// safe, and so is root's 0755, where the run makes the test restore's
// folder for the server; the folders that are not say so, and so does one
// the server's account cannot pass through, each with a mend that works.
TEST_F(ProgramRepository, AsRootEachRefusalsFirstMendLeadsToAWorkingRun) {
  const gid_t staff = 50;
  struct Case {
    const char* name;
    mode_t mode;
    gid_t group;
    const char* head;  // empty: the server's account lacks access
    std::string cause;
  } cases[] = {
      {"root's 0750", 0750, 0, "", "cannot pass through \""},
      {"open to all", 0777, 0, "Unsafe folder \"", "other users may write to it (mode 0777)"},
      {"staff may write", 02775, staff, "Unsafe folder \"",
       "the members of group \"staff\" may write to it (mode 2775)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path repository = scratch_.Path() / c.name;
    fs::create_directory(repository);
    Own(repository, 0, c.group, c.mode);
    const Task task = RestoringTask(c.name, repository);
    // The access message names the server's account first, then the folder.
    const std::string head = *c.head ? c.head + repository.string() : kServerAccount;
    ExpectRefusalWhoseFirstMendWorks(task, std::nullopt, head, *c.head ? c.cause : c.cause + repository.string());
  }

  const fs::path plain = scratch_.Path() / "root's 0755";
  fs::create_directory(plain);
  Own(plain, 0, 0, 0755);
  ExpectWorkingRun(RestoringTask("root's 0755", plain), std::nullopt);

  // 0775 root:root above the repository, which the run creates.
  const fs::path shared = scratch_.Path() / "root's group";
  fs::create_directory(shared);
  Own(shared, 0, 0, 0775);
  ExpectWorkingRun(RestoringTask("root's group", shared / "backups"), std::nullopt);
}

// A user with a private group, as useradd makes one, whose home folder is
// 0750: a repository made with umask 002 (0775) is safe, the message names
// what the server's account lacks (passing the home folder, creating files
// in the repository) and its mend works; so does the mend for a repository
// the run creates, and for a folder open to all. Once the user's group has a
// second member, the user's 0775 folder is refused, and its mend works too.
TEST_F(ProgramRepository, AsAUserWithAPrivateGroupEachRefusalsFirstMendLeadsToAWorkingRun) {
  const fs::path home = scratch_.Path() / "home";
  fs::create_directory(home);
  const CrontabUser user(home.string(), "owner");
  const uid_t uid = UserOf(user.Name());
  const gid_t group = GroupOf(user.Name());
  Own(home, uid, group, 0750);

  const auto folder_of_the_user = [&](const std::string& name, mode_t mode) {
    const fs::path folder = home / name;
    EXPECT_EQ(RunAsUser(user.Name().c_str(),
                        [&] {
                          ::umask(0002);
                          return ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), mode) == 0 ? 0 : 1;
                        }),
              0);
    return folder;
  };
  const std::string server = "cannot pass through \"" + home.string() + "\"";

  // Each case starts from the home folder as useradd left it.
  const auto fresh_home = [&] { ASSERT_EQ(RunCommandAs(user.Name(), "setfacl -b \"" + home.string() + "\""), 0); };
  {
    SCOPED_TRACE("created by the run");
    const Task task = RestoringTask("created", home / "created" / "backups");
    ASSERT_EQ(::chown(program_.IniFile().c_str(), uid, group), 0);
    ExpectRefusalWhoseFirstMendWorks(task, user.Name(), kServerAccount, server);
  }

  struct Case {
    const char* name;
    mode_t mode;
    std::string head;
    std::string cause;
  } cases[] = {
      {"umask 002", 0775, kServerAccount, server},
      {"open to all", 0777, "Unsafe folder", "other users may write to it (mode 0777)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_home();
    const Task task = RestoringTask(c.name, folder_of_the_user(c.name, c.mode));
    ASSERT_EQ(::chown(program_.IniFile().c_str(), uid, group), 0);
    ExpectRefusalWhoseFirstMendWorks(task, user.Name(), c.head, c.cause);
  }

  {
    SCOPED_TRACE("a second member");
    fresh_home();
    const CrontabUser second(home.string(), "member", user.Name());
    const fs::path repository = folder_of_the_user("shared group", 0775);
    const Task task = RestoringTask("shared group", repository);
    ASSERT_EQ(::chown(program_.IniFile().c_str(), uid, group), 0);
    ExpectRefusalWhoseFirstMendWorks(task, user.Name(), "Unsafe folder \"" + repository.string() + "\"",
                                     "the members of group \"" + user.Name() + "\" may write to it (mode 0775)");
  }

  {
    // A folder of root's that lets the user's group in, but not the server:
    // only root can mend it, and root's command does.
    SCOPED_TRACE("root's folder for the user's group");
    const fs::path shared = scratch_.Path() / "for the group";
    fs::create_directory(shared);
    Own(shared, 0, group, 0770);
    const Task task = RestoringTask("for the group", shared / "backups");
    ASSERT_EQ(::chown(program_.IniFile().c_str(), uid, group), 0);
    // The missing repository is left unmade: the message is on standard error.
    const std::string log = RunTask(task, user.Name());
    EXPECT_EQ(log, "");
    EXPECT_FALSE(fs::exists(task.repository));
    const std::string message = LineStarting(errors_, kServerAccount);
    const std::string root_mend = "setfacl -m u:firebird:x \"" + shared.string() + "\"";
    ASSERT_THAT(message, HasSubstr("cannot pass through \"" + shared.string() + "\"")) << errors_;
    EXPECT_THAT(message, HasSubstr("Root can mend it with " + root_mend + "; or use another folder."));
    ASSERT_EQ(RunCommandAs(std::nullopt, root_mend), 0);
    EXPECT_THAT(RunTask(task, user.Name()).substr(log.size()), AllOf(HasSubstr(kComplete), Not(HasSubstr(kFailed))));
  }
}

}  // namespace
}  // namespace testsupport
