// Backup tasks run by the installed program from the command line against the
// local database server, as the task scheduler runs them: the repository, the
// backup log, "LastBackup", a backup that restores to the original rows, the failure mail to a real SMTP server, the
// notice process, the per-task lock across processes, and the exit code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/runs/restore_run.h"
#include "tests/app/cli/backup_task_fixture.h"
#include "tests/app/support/smtp_peer.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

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

TEST_F(BackupTaskTest, AFailedRunLogsEverythingMailsTheEarlierLogAndShowsTheNotice) {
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
  EXPECT_EQ(mails[0].parts[1], earlier_log);
}

TEST_F(BackupTaskTest, ABackupLogThatCannotBeWrittenEndsInTheErrorBoxWithExitCode0) {
  Task task = NewTask("log is a folder");
  WriteTasks({task});
  fs::create_directory(task.repository / "vardeck.log");

  ProgramResult result = program_.Run({task.name});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err.rfind("Vardeck: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find((task.repository / "vardeck.log").string()), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

// Holds a run at its last step: a backup log that is a named pipe lets the
// run write nothing until the test opens it, so the run keeps its task's lock.
class HeldRun {
 public:
  HeldRun(const InstalledProgram& program, const fs::path& repository, const std::string& task)
      : log_(repository / "vardeck.log") {
    ::mkfifo(log_.c_str(), 0666);
    run_ = std::async(std::launch::async, [&program, task] { return program.Run({task}); });
  }

  // Lets the run write its log; returns what it wrote and its result.
  std::pair<std::string, ProgramResult> Release() {
    int fd = ::open(log_.c_str(), O_RDONLY);
    std::string written;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return {written, run_.get()};
  }

 private:
  fs::path log_;
  std::future<ProgramResult> run_;
};

TEST_F(BackupTaskTest, ASecondRunOfATaskThatIsRunningDoesNothingWhileOtherTasksRun) {
  Task held = NewTask("held");
  Task other = NewTask("other");
  WriteTasks({held, other});

  HeldRun first(program_, held.repository, held.name);
  // "LastBackup" is written just before the backup log, so from then on the
  // first run waits at its log with the task's lock held.
  for (int i = 0; i < 3000 && LastBackup(held).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(LastBackup(held).empty());
  std::set<std::string> files_of_first = FileNames(held.repository);

  auto second = std::async(std::launch::async, [&] { return program_.Run({held.name}); });
  if (second.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    auto [log, result] = first.Release();
    FAIL() << "the second run of the task did not end while the first held it";
  }
  ProgramResult second_result = second.get();
  EXPECT_EQ(second_result.exit_code, 0);
  EXPECT_EQ(second_result.err, "");

  ProgramResult other_result = program_.Run({other.name});
  EXPECT_EQ(other_result.exit_code, 0);
  EXPECT_EQ(FileNames(other.repository).size(), 2u);

  auto [log, first_result] = first.Release();
  EXPECT_EQ(first_result.exit_code, 0);
  EXPECT_EQ(FileNames(held.repository), files_of_first);
  EXPECT_EQ(files_of_first.size(), 2u);
  fs::path backup = LastBackup(held);
  EXPECT_EQ(log, HealthySummary(backup.filename()));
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

}  // namespace
}  // namespace testsupport
