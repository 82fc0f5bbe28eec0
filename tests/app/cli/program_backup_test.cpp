// Backup tasks run by the installed program from the command line against the
// local database server, as the task scheduler runs them: the repository, the
// backup log, "LastBackup", a backup that restores to the original rows, the failure mail to a real SMTP server, the
// notice process, the per-task lock across processes, the exit code, and the
// scheduled job's begin date.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/runs/restore_run.h"
#include "platform/ascii_case.h"
#include "platform/scheduler/crontab_scheduler.h"
#include "platform/scheduler/run_program.h"
#include "tests/app/cli/backup_task_fixture.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/support/cron_job.h"
#include "tests/support/crontab_user.h"
#include "tests/support/run_as_nobody.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The local date `days` days from today.
std::tm LocalDate(int days) {
  const std::time_t then = std::time(nullptr) + days * 24 * 60 * 60;
  std::tm date{};
  ::localtime_r(&then, &date);
  return date;
}

TEST_F(BackupTaskTest, AHealthyRunLeavesTheBackupItsSummaryAndLastBackup) {
  struct Case {
    const char* name;
    bool restore_test;
    bool archive;
    const char* extension;
  };
  const Case cases[] = {
      {"plain", false, false, "gbk"},
      {"restored", true, false, "gbk"},
      {"compressed", false, true, "fbkz"},
      {"compressed restored", true, true, "fbkz"},
  };
  const std::vector<Task> tasks = WriteTaskPerCase(cases);

  for (size_t i = 0; i < tasks.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ProgramResult result = program_.Run({tasks[i].name});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");

    std::set<std::string> files = FileNames(tasks[i].repository);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(files.count("vardeck.log"));
    std::string backup = *files.begin();
    EXPECT_TRUE(std::regex_match(
        backup, std::regex(R"(\d\d\.\d\d\.\d\d_\d{4}_sales\.)" + std::string(cases[i].extension))))
        << backup;
    EXPECT_EQ(ReadFile(tasks[i].repository / "vardeck.log"), HealthySummary(backup));
    EXPECT_EQ(LastBackup(tasks[i]), (tasks[i].repository / backup).string());

    app::TBackupTaskSettings server;
    server.Server = kServerHost;
    server.User = kUser;
    server.Pass = kPassword;
    app::PerformRestore(server, (tasks[i].repository / backup).string(), {});
    fs::path restored = (tasks[i].repository / backup).replace_extension(".fdb");
    EXPECT_NE(RunIsql(ConnectStatement(restored.string()) + "SELECT NAME FROM CUSTOMER;\n").find("Ada"),
              std::string::npos);
  }
}

TEST_F(BackupTaskTest, AFailedRunLogsEverythingMailsTheLogWithItsRecordAndShowsTheNotice) {
  SmtpPeer peer({.listen = {"25=plain"}});
  Task task = NewTask("failing");
  task.password = "wrong password";
  task.mail_server = peer.Address();
  WriteTasks({task});
  const std::string earlier_log = "\r\nBackup of an earlier run\r\n";
  WriteFile(task.repository / "vardeck.log", earlier_log);

  ProgramResult result = program_.Run({task.name});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  // The notice is the second process that the run starts; it shares the
  // run's standard error, which is the only place where a box shows here.
  EXPECT_TRUE(std::regex_match(
      result.err,
      std::regex("Database backup: There was a problem while creating a backup!\r\nTime: [^\r\n]+\r\n"
                 "Database: " + database_.string() +
                 "\r\n\r\nFor more info examine the backup log in " + task.repository.string() +
                 "\n")))
      << result.err;

  std::string log = ReadFile(task.repository / "vardeck.log");
  ASSERT_EQ(log.rfind(earlier_log + "\r\nBackup of " + database_.string() + " on ", 0), 0u) << log;
  EXPECT_NE(log.find(kStarting), std::string::npos) << log;
  EXPECT_NE(log.find("Your user name and password are not defined"), std::string::npos) << log;
  EXPECT_EQ(log.find(kComplete), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to send"), std::string::npos) << log;
  EXPECT_EQ(log.find("Creating an error dialog failed"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - std::string(kFailed).size() - 2), kFailed + std::string("\r\n"));

  std::vector<ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Field("header.Subject"), "Automated notification: Database backup failed!");
  EXPECT_EQ(mails[0].All("rcpt"), std::vector<std::string>{"ops@example.test"});
  EXPECT_EQ(mails[0].Field("content_type"), "multipart/mixed");
  ASSERT_EQ(mails[0].parts.size(), 2u);
  EXPECT_NE(mails[0].parts[0].find("Backup of \"" + database_.string() + "\" failed with message:\r\n"),
            std::string::npos)
      << mails[0].parts[0];
  EXPECT_EQ(mails[0].parts[1] + "\r\n", log) << "the log with this run's record but its closing empty line";
}

// A backup log that is a folder, or a link that another user put in its
// place, is left alone: the backup is made, the error box says why on
// standard error, and so does the notice that the run starts.
TEST_F(BackupTaskTest, ABackupLogThatCannotBeWrittenEndsInTheErrorBoxAndTheNoticeWithExitCode0) {
  const fs::path victim = scratch_.Path() / "private.txt";
  WriteFile(victim, "private\n");
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {{"log is a folder", "Is a directory"}, {"log is a link", "It is a symbolic link"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Task task = NewTask(c.name);
    WriteTasks({task});
    const fs::path log = task.repository / "vardeck.log";
    if (std::string(c.name) == "log is a folder") fs::create_directory(log);
    else fs::create_symlink(victim, log);

    ProgramResult result = program_.Run({task.name});

    EXPECT_EQ(result.exit_code, 0);
    const std::string refusal = "Cannot open file \"" + log.string() + "\". " + c.reason;
    EXPECT_NE(result.err.find("Vardeck: " + refusal + "\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Database backup: There was a problem while creating a backup!"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("\r\n\r\n" + refusal + "\n"), std::string::npos) << "the notice says why";
    EXPECT_NE(LastBackup(task), "") << "the backup was made";
    EXPECT_EQ(ReadFile(victim), "private\n");
  }
}

// A failing run whose backup log is refused and whose mail cannot go either:
// the mail's failure, which no log takes, reaches the error box and the notice.
TEST_F(BackupTaskTest, AMailFailureOfARunWithoutItsLogReachesTheErrorBoxAndTheNotice) {
  SmtpPeer peer({.closed = {25, 587}});
  Task task = NewTask("no log, no mail");
  task.password = "wrong";
  task.mail_server = peer.Address();
  WriteTasks({task});
  const fs::path log = task.repository / "vardeck.log";
  fs::create_directory(log);

  ProgramResult result = program_.Run({task.name});

  EXPECT_EQ(result.exit_code, 0);
  const std::string mail_failure = "Failed to send backup failure notice to \"ops@example.test\":\r\n";
  const std::string box = "Vardeck: Cannot open file \"" + log.string() + "\". Is a directory\r\n" + mail_failure;
  EXPECT_NE(result.err.find(box), std::string::npos) << "the error box: " << result.err;
  const std::size_t notice = result.err.find("Database backup: There was a problem while creating a backup!");
  ASSERT_NE(notice, std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Is a directory\r\n" + mail_failure, notice), std::string::npos)
      << "the notice: " << result.err;
}

// Holds a run still, with its task's lock, from the moment its backup file
// turns up in the repository (the server goes on writing it) until Release.
class HeldRun {
 public:
  HeldRun(const InstalledProgram& program, const fs::path& repository, const std::string& task,
          RunOptions options = {})
      : log_(repository / "vardeck.log") {
    options.while_running = [this, repository](pid_t run) {
      for (int i = 0; i < 3000 && !HoldsABackup(repository); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::kill(run, SIGSTOP);
      held_.set_value();
      released_.get_future().wait();
      ::kill(run, SIGCONT);
    };
    run_ = std::async(std::launch::async, [&program, task, options] { return program.Run({task}, options); });
    held_.get_future().wait();
  }

  // Lets the run go on; returns the log it wrote and its result.
  std::pair<std::string, ProgramResult> Release() {
    released_.set_value();
    ProgramResult result = run_.get();
    return {ReadFile(log_), result};
  }

 private:
  static bool HoldsABackup(const fs::path& repository) {
    for (const std::string& name : FileNames(repository))
      if (name.ends_with(".backing-up")) return true;
    return false;
  }

  fs::path log_;
  std::promise<void> held_;
  std::promise<void> released_;
  std::future<ProgramResult> run_;
};

// The second run may name the task in any letter case: the settings file
// finds one section for every spelling, and that is one task.
TEST_F(BackupTaskTest, ASecondRunOfATaskThatIsRunningDoesNothingWhileOtherTasksRun) {
  Task held = NewTask("held");
  Task other = NewTask("other");
  WriteTasks({held, other});

  HeldRun first(program_, held.repository, held.name);

  for (const std::string& spelling :
       {held.name, platform::AsciiUpperCase(held.name), platform::AsciiLowerCase(held.name)}) {
    SCOPED_TRACE(spelling);
    auto second = std::async(std::launch::async, [&] { return program_.Run({spelling}); });
    if (second.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      auto [log, result] = first.Release();
      FAIL() << "the second run of the task did not end while the first held it";
    }
    ProgramResult second_result = second.get();
    EXPECT_EQ(second_result.exit_code, 0);
    EXPECT_EQ(second_result.err, "");
    EXPECT_EQ(FileNames(held.repository).size(), 1u) << "the held run's backup, nothing of the second";
  }

  ProgramResult other_result = program_.Run({other.name});
  EXPECT_EQ(other_result.exit_code, 0);
  EXPECT_EQ(FileNames(other.repository).size(), 2u);

  auto [log, first_result] = first.Release();
  EXPECT_EQ(first_result.exit_code, 0);
  EXPECT_EQ(FileNames(held.repository).size(), 2u) << "the first run's backup and log, nothing of the second";
  fs::path backup = LastBackup(held);
  EXPECT_EQ(log, HealthySummary(backup.filename()));
}

// A user's task locks live in the cache of the home folder that the user
// database names: a run whose HOME names another folder of the user's meets
// a run of the same task, and a /tmp folder of the name that older runs used,
// made first by another user ("nobody"), stops neither.
TEST_F(BackupTaskTest, AUsersRunsOfATaskMeetWhateverHomeSaysAndAFolderOfAnotherUserStopsNone) {
  const fs::path home = scratch_.Path() / "home";
  const fs::path other_home = scratch_.Path() / "other home";
  fs::create_directory(home);
  fs::create_directory(other_home);
  CrontabUser user(home.string());
  const passwd* account = ::getpwnam(user.Name().c_str());
  ASSERT_NE(account, nullptr);
  const uid_t uid = account->pw_uid;
  for (const fs::path& folder : {home, other_home}) ASSERT_EQ(::chown(folder.c_str(), uid, account->pw_gid), 0);
  const std::string squatted = "/tmp/vardeck-" + std::to_string(uid);
  fs::remove_all(squatted);
  ASSERT_EQ(RunAsNobody([&] { return ::mkdir(squatted.c_str(), 0700); }), 0);
  Task task = NewTask("squatted");
  WriteTasks({task});
  ASSERT_EQ(::chown(program_.IniFile().c_str(), uid, account->pw_gid), 0);

  RunOptions options;
  options.user = uid;
  options.environment["HOME"] = home.string();
  HeldRun first(program_, task.repository, task.name, options);
  options.environment["HOME"] = other_home.string();
  ProgramResult second = program_.Run({task.name}, options);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(FileNames(task.repository).size(), 1u) << "the held run's backup, nothing of the second";

  auto [log, result] = first.Release();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(log, HealthySummary(fs::path(LastBackup(task)).filename()));
  fs::remove_all(squatted);
}

// "nobody" holding a lock (LOCK_EX or LOCK_SH) on a file that it may read,
// from its making until it goes out of scope. (It waits for a file to turn
// up rather than for a pipe to close: the programs that the test starts
// meanwhile inherit the test's pipes.)
class LockHolder {
 public:
  LockHolder(const fs::path& file, int kind, const fs::path& release) : release_(release) {
    if (::pipe(held_) != 0) throw std::runtime_error("pipe");
    holder_ = std::thread([this, file, kind] {
      RunAsNobody([&] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        const int error = fd < 0 || ::flock(fd, kind) != 0 ? errno : 0;
        if (::write(held_[1], &error, sizeof error) != sizeof error) return 1;
        while (!fs::exists(release_)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
      });
    });
    if (::read(held_[0], &error_, sizeof error_) != sizeof error_) error_ = EIO;
  }
  ~LockHolder() {
    WriteFile(release_, "");
    holder_.join();
    fs::remove(release_);
    for (int fd : held_) ::close(fd);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // 0 once the lock is held, else why it is not.
  int Error() const { return error_; }

 private:
  fs::path release_;
  int held_[2];
  int error_ = 0;
  std::thread holder_;
};

// Another user holding a lock on the settings file, which it may read but
// not write, from before the program starts: nobody waits without end. A
// run makes its backup and fails for want of "LastBackup", naming who holds
// the lock, in its log and its notice; the test mail is sent.
TEST_F(BackupTaskTest, ALockThatAnotherUserHoldsOnTheSettingsFileStopsNoRun) {
  SmtpPeer peer({.listen = {"25=plain"}});
  Task task = NewTask("locked settings");
  task.mail_server = peer.Address();
  WriteTasks({task});
  fs::permissions(program_.IniFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);
  for (const int kind : {LOCK_EX, LOCK_SH}) {
    SCOPED_TRACE(kind == LOCK_EX ? "exclusive" : "shared");
    fs::remove_all(task.repository);
    OpenFolder(task.repository);
    // The holder lets go before the runs are waited for to their end.
    std::future<ProgramResult> run;
    std::future<ProgramResult> test_mail;
    const LockHolder holder(program_.IniFile(), kind, scratch_.Path() / "release");
    ASSERT_EQ(holder.Error(), 0) << "nobody could not lock the settings file: " << std::strerror(holder.Error());

    run = std::async(std::launch::async, [&] { return program_.Run({task.name}); });
    test_mail = std::async(std::launch::async, [&] { return program_.Run({"/MAILTEST", task.name}); });
    const bool ended = run.wait_for(std::chrono::minutes(1)) == std::future_status::ready &&
                       test_mail.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    ASSERT_TRUE(ended) << "a run or the test mail waited for the lock";

    const ProgramResult result = run.get();
    EXPECT_EQ(result.exit_code, 0);
    std::set<std::string> files = FileNames(task.repository);
    EXPECT_EQ(files.size(), 2u) << "the backup and the log";
    const std::string log = ReadFile(task.repository / "vardeck.log");
    const std::regex reason("Unable to write to " + program_.IniFile().string() +
                            ": its lock is held by process [0-9]+ \\(\"[^\"]+\"\\) of user \"nobody\"");
    EXPECT_TRUE(std::regex_search(log, reason)) << log;
    EXPECT_NE(log.find(kFailed), std::string::npos) << log;
    EXPECT_NE(result.err.find("Database backup: There was a problem while creating a backup!"), std::string::npos)
        << result.err;
    EXPECT_EQ(test_mail.get().err, ConsoleBox("Test message", "Message was sent"));
  }
}

// Removes a folder when it goes out of scope.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(fs::path folder) : folder_(std::move(folder)) { fs::remove_all(folder_); }
  ~RemovedAtEnd() { fs::remove_all(folder_); }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  fs::path folder_;
};

// A user without a home folder of its own and without a runtime folder, as
// service accounts that cron runs often are, keeps its locks in
// /tmp/vardeck-<uid>. Once a run made that folder another user cannot take
// it, and the next run makes its backup; a folder that another user made
// before the first run fails the run: the run's error box (standard error),
// the notice and the backup log say why.
TEST_F(BackupTaskTest, ALockFolderInTmpOnceMadeStaysOursAndOneTakenFirstFailsTheRunWithTheReason) {
  CrontabUser user;
  const passwd* account = ::getpwnam(user.Name().c_str());
  ASSERT_NE(account, nullptr);
  const fs::path folder = "/tmp/vardeck-" + std::to_string(account->pw_uid);
  const RemovedAtEnd removed(folder);
  Task task = NewTask("tmp lock folder");
  WriteTasks({task});
  ASSERT_EQ(::chown(program_.IniFile().c_str(), account->pw_uid, account->pw_gid), 0);
  RunOptions options;
  options.user = account->pw_uid;
  const auto take = [&] { return RunAsNobody([&] { return ::mkdir(folder.c_str(), 0700) == 0 ? 0 : 1; }); };

  ProgramResult first = program_.Run({task.name}, options);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(take(), 1) << "another user took the lock folder after a run";
  ProgramResult second = program_.Run({task.name}, options);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(FileNames(task.repository).size(), 3u) << "two backups and the log";
  EXPECT_EQ(ReadFile(task.repository / "vardeck.log").find(kFailed), std::string::npos);

  fs::remove_all(folder);
  ASSERT_EQ(take(), 0);
  fs::remove(task.repository / "vardeck.log");
  const std::set<std::string> before = FileNames(task.repository);
  ProgramResult taken = program_.Run({task.name}, options);
  EXPECT_EQ(taken.exit_code, 0);
  const std::string reason = "Cannot run backup task \"" + task.name + "\": the lock folder \"" + folder.string() +
                             "\" belongs to another user.";
  EXPECT_NE(taken.err.find("Database backup: There was a problem while creating a backup!"), std::string::npos)
      << taken.err;
  EXPECT_NE(taken.err.find("\r\n\r\n" + reason + "\n"), std::string::npos) << "the notice says why: " << taken.err;
  EXPECT_NE(taken.err.find("Vardeck: " + reason + "\n"), std::string::npos) << "so does the run: " << taken.err;
  const std::string log = ReadFile(task.repository / "vardeck.log");
  EXPECT_NE(log.find("\r\n" + reason + "\r\n" + kFailed), std::string::npos) << log;
  std::set<std::string> after = FileNames(task.repository);
  after.erase("vardeck.log");
  EXPECT_EQ(after, before) << "no backup";
}

TEST_F(BackupTaskTest, ATaskNameFirstIsNeverACommandAndAnUnmatchedSwitchNamesATask) {
  Task named = NewTask("named");
  Task like_a_switch = NewTask("switch");
  like_a_switch.name = "/MAILPASSWORD";
  WriteTasks({named, like_a_switch});

  EXPECT_EQ(program_.Run({named.name, "/MAILTEST"}).err, "");
  EXPECT_EQ(FileNames(named.repository).size(), 2u);

  EXPECT_EQ(program_.Run({"/MAILPASSWORD"}).err, "");
  EXPECT_EQ(FileNames(like_a_switch.repository).size(), 2u);
  EXPECT_FALSE(LastBackup(like_a_switch).empty());
}

// A scheduled job runs its task from its begin date on: its own crontab
// command, run as cron runs it, makes no backup while the begin date is to
// come, and makes one once it has passed.
TEST_F(BackupTaskTest, AScheduledJobMakesNoBackupBeforeItsBeginDate) {
  const CrontabUser user;
  const platform::CrontabScheduler scheduler(user.Name());
  struct Case {
    const char* name;
    int begins_in_days;
    std::set<std::string> files;
  };
  const Case cases[] = {{"begins tomorrow", 1, {}}, {"began yesterday", -1, {"backup", "vardeck.log"}}};
  std::vector<Task> tasks;
  for (const Case& c : cases) tasks.push_back(NewTask(c.name));
  WriteTasks(tasks);

  for (size_t i = 0; i < tasks.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    platform::WorkItem item = scheduler.NewWorkItem("Vardeck - " + tasks[i].name);
    item.application = program_.Program().string();
    item.parameters = tasks[i].name;
    item.working_directory = program_.Program().parent_path().string();
    const std::tm begin = LocalDate(c.begins_in_days);
    item.trigger = {0x7F, 8, 0, begin.tm_year + 1900, begin.tm_mon + 1, begin.tm_mday};
    scheduler.Save(item);
    EXPECT_EQ(scheduler.Activate(item.name).trigger, item.trigger) << "the job keeps its begin date";
    const std::vector<std::string> jobs = JobLines(user.Crontab());
    scheduler.Delete(item.name);
    ASSERT_EQ(jobs.size(), 1u);

    const CronCommand cron = AsCronTakesIt(jobs[0]);
    platform::RunProgram({"/bin/sh", "-c", cron.command});

    std::set<std::string> files = FileNames(tasks[i].repository);
    if (files.size() == 2 && std::regex_match(*files.begin(), std::regex(R"(\d\d\.\d\d\.\d\d_\d{4}_sales\.gbk)")))
      files = {"backup", *files.rbegin()};
    EXPECT_EQ(files, c.files);
  }
}

}  // namespace
}  // namespace testsupport
