// Backup runs against the local database server: healthy runs with every
// combination of test restore and compression, failing runs with their log,
// mail and notice process, tasks that do nothing, aborts, the per-task lock,
// the Skip flags and backups of databases named alike in one repository (a
// repository whose disk fills up: backup_full_disk_test.cpp).
#include "app/runs/backup_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "app/common/app_globals.h"
#include "app/common/file_name_parts.h"
#include "app/common/machine_identity.h"
#include "app/runs/backup_log_file.h"
#include "app/runs/restore_run.h"
#include "app/runs/skip_flags.h"
#include "app/tasks/settings_file.h"
#include "platform/named_lock.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/support/firebird_server.h"
#include "tests/support/small_disk.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kStarting = "-------------Backup starting-------------";
const std::string kComplete = "-------------Backup complete-------------";
const std::string kFailed = "--------------BACKUP FAILED!-------------";
// This is a complete healthy record placed in the log before a failing run. It lets a test check
// that the run appends after it, and that the mailed log still holds it.
const std::string kEarlierLog = "\r\nBackup of an earlier run\r\n" + kStarting + "\r\n" + kComplete + "\r\n\r\n";

std::string OpeningPattern(const std::string& database) {
  // The database path is put into the regex as it is, so its dots match any character, themselves
  // included. The date is three dot-separated pairs of digits and the time is four digits,
  // followed by the starting banner.
  return "\r\nBackup of " + database + " on [0-9]{2}\\.[0-9]{2}\\.[0-9]{2} at [0-9]{4}\r\n" + kStarting + "\r\n";
}

// What one healthy run appends to the backup log.
std::string HealthySummaryPattern(const std::string& database) {
  // Nothing stands between the two banners: a healthy run writes none of the server's lines to the
  // log file.
  return OpeningPattern(database) + kComplete + "\r\n\r\n";
}

// Runs clear all three Skip flags when they end, whatever they did. Tests call this after runs
// that set a flag, or that refused to start.
bool AllFlagsClear() { return !app::SkipRestoreTest && !app::SkipMail && !app::SkipLogFile; }

class BackupRun : public RunFixture {
 protected:
  // The backup log is always vardeck.log in the task's location. A missing file reads as an empty
  // string.
  std::string LogOf(const std::string& repository) const { return ReadFile(fs::path(repository) / "vardeck.log"); }
};

TEST_F(BackupRun, HealthyRunsLeaveTheBackupTheSummaryAndLastBackup) {
  // Stops the test at once when the local server does not answer, before any settings or folders
  // are written.
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  struct Case {
    bool restoreTest;
    bool doArchive;
    bool verbose;  // verbose runs report through a callback; the others run as from the command line
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
  for (const Case& c : cases) {
    // For example, restoreTest and doArchive both set give "healthy-tested-zipped". The name picks
    // the repository and the task, so no two cases share a folder or a settings section.
    std::string name = std::string("healthy") + (c.restoreTest ? "-tested" : "") + (c.doArchive ? "-zipped" : "");
    SCOPED_TRACE(name);
    std::string repository = Repository(name);
    app::TBackupTaskSettings task = Task(name, repository);
    task.RestoreTest = c.restoreTest;
    task.DoArchive = c.doArchive;
    SaveTask(task);
    LogRecorder log;

    // PerformBackup is given the task directly, while RunBackupTask reads it from the settings
    // file by its name; that is why SaveTask came first.
    if (c.verbose)
      app::PerformBackup(task, true, log.Callback());
    else
      app::RunBackupTask(task.TaskName);

    std::vector<std::string> entries = FolderEntries(repository);
    // Exactly the backup and the log: neither a test restore nor compression leaves another file
    // behind.
    ASSERT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
    std::string extension = c.doArchive ? "fbkz" : "gbk";
    // The backup's name is the date and time of the run, then the database file's stem, sales.
    // Compressed runs use .fbkz and the others .gbk.
    EXPECT_THAT(entries[0], MatchesRegex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}_[0-9]{4}_sales\\." + extension));
    EXPECT_EQ(entries[1], "vardeck.log");
    EXPECT_TRUE(std::regex_match(LogOf(repository), std::regex(HealthySummaryPattern(Database()))))
        << LogOf(repository);
    // LastBackup holds the full path of the file the run made, compressed or not.
    EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), (fs::path(repository) / entries[0]).string());

    if (c.verbose) {
      std::vector<LogCall> calls = log.Calls();
      ASSERT_GE(calls.size(), 3u);
      // The first call is not checked. The starting banner is the second, and the server's first
      // output follows directly after it.
      EXPECT_EQ(calls[1], (LogCall{kStarting, false, true}));
      EXPECT_THAT(calls[2].text, StartsWith("gbak:"));
      EXPECT_TRUE(calls[2].batched) << "the server's lines are batched";
      std::vector<std::string> lines = log.Lines();
      EXPECT_THAT(lines, Contains("Test restore starting..."));
      EXPECT_THAT(lines, Contains("Test restore complete"));
      EXPECT_EQ(lines.back(), "");
      if (c.doArchive) {
        EXPECT_THAT(lines, Contains("Compressing backup.. "));
        EXPECT_THAT(lines, Contains("Compressing complete"));
        // Compression reports its progress in place, with new_line false, so only Calls() shows
        // the "100%".
        EXPECT_THAT(calls, Contains(LogCall{"100%", false, false}));
      }
    }
  }
  // Healthy runs never start the notice process.
  EXPECT_FALSE(Notice().HasRun());
}

// Index keys of 1900 bytes fit pages of 16 KiB but not pages of 4 KiB: the
// test restore proves the backup at the page size it was taken with.
TEST_F(BackupRun, TheTestRestoreKeepsTheDatabasesPageSize) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  // The same insertion as in the fixture puts PAGE_SIZE 16384 into this database's create
  // statement.
  const std::string database = (Folder() / "long_keys.fdb").string();
  std::string create = testsupport::CreateDatabaseStatement(database);
  create.insert(create.rfind(';'), " PAGE_SIZE 16384");
  testsupport::RunIsql(create +
                       "CREATE TABLE LONG_KEYS (K VARCHAR(2000) CHARACTER SET NONE);\n"
                       "CREATE INDEX LONG_KEYS_K ON LONG_KEYS (K);\n"
                       "COMMIT;\n"
                       "INSERT INTO LONG_KEYS VALUES ('" + std::string(1900, 'k') + "');\n");
  std::string repository = Repository("long keys");
  app::TBackupTaskSettings task = Task("long keys", repository);
  task.DB = database;
  task.RestoreTest = true;
  SaveTask(task);
  LogRecorder log;

  app::PerformBackup(task, true, log.Callback());

  EXPECT_THAT(log.Lines(), Contains("Test restore complete"));
  EXPECT_THAT(log.Lines(), Not(Contains(kFailed)));
  EXPECT_TRUE(std::regex_match(LogOf(repository), std::regex(HealthySummaryPattern(database)))) << LogOf(repository);
  EXPECT_THAT(FolderEntries(repository), ElementsAre(MatchesRegex(".*_long_keys\\.gbk"), "vardeck.log"));
  EXPECT_FALSE(Notice().HasRun());
}

// A failing run for each kind of fault: the server refuses, cannot be
// reached, or cannot write into the repository.
struct FailureCase {
  // spoil breaks the task before it is saved, and serverText is the part of the server's message
  // that the logged message must contain.
  const char* name;
  std::function<void(app::TBackupTaskSettings&, RunFixture&)> spoil;
  const char* serverText;
};

// gtest prints a parameter through PrintTo, so failure output names the case instead of dumping
// the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// RunFixture's Folder() is protected. The using declaration makes it public here, so the spoil
// lambda, which only gets a RunFixture&, can reach it through a cast.
class FailingBackupRun : public BackupRun, public ::testing::WithParamInterface<FailureCase> {
 public:
  using RunFixture::Folder;
};

// The log takes the run's record before the mail goes, so the mail carries
// this run's server lines, message and failure banner: all of the log but
// its closing empty line, which follows once the mail is sent.
TEST_P(FailingBackupRun, LogsEverythingMailsTheLogWithThisRunsRecordAndStartsTheNotice) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  app::TBackupTaskSettings task = Task("failing task", Repository("repo"));
  task.DoSendMail = true;
  task.MailServer = peer.Address();
  task.Address = "admin@example.test";
  // spoil runs before the log is planted and the task is saved, so a changed Location or DB is the
  // one both of them use.
  GetParam().spoil(task, *this);
  // When the repository already exists, this does nothing.
  fs::create_directories(task.Location);
  std::ofstream(fs::path(task.Location) / "vardeck.log", std::ios::binary) << kEarlierLog;
  SaveTask(task);

  app::RunBackupTask(task.TaskName);

  std::string log = LogOf(task.Location);
  ASSERT_THAT(log, StartsWith(kEarlierLog));
  std::string appended = log.substr(kEarlierLog.size());
  std::smatch parts;
  // Everything between the opening lines and the failure banner is captured as the run's message.
  // In ECMAScript, [^] matches any character, line breaks included.
  ASSERT_TRUE(std::regex_match(appended, parts,
                               std::regex(OpeningPattern(task.DB) + "([^]*)\r\n" + kFailed + "\r\n\r\n")))
      << appended;
  std::string message = parts[1];
  EXPECT_THAT(message, HasSubstr(GetParam().serverText));

  std::vector<testsupport::ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  const testsupport::ReceivedMail& mail = mails[0];
  EXPECT_EQ(mail.Field("header.Subject"), "Automated notification: Database backup failed!");
  EXPECT_EQ(mail.Field("header.From"), app::DefaultSender());
  EXPECT_THAT(mail.All("rcpt"), ElementsAre("admin@example.test"));
  ASSERT_EQ(mail.parts.size(), 2u);
  // The body is fixed text around the user, the computer and its address, and the same message
  // that the log holds. Any change to its wording or its "\r\n" endings breaks this equality.
  EXPECT_EQ(mail.parts[0], "User: " + app::GetWindowsUserName() + "\r\nComputer: " + app::GetWindowsComputerName() +
                               " (" + app::GetLocalIPAddress() + ")\r\n\r\nBackup of \"" + task.DB +
                               "\" failed with message:\r\n" + message + "\r\n\r\nBackup log has been attached.\r\n");
  EXPECT_EQ(mail.Field("part.2.filename"), "vardeck.log");
  EXPECT_THAT(mail.parts[1], HasSubstr(message + "\r\n" + kFailed + "\r\n"));
  EXPECT_EQ(mail.parts[1] + "\r\n", log) << "the log with this run's record";

  auto notice = Notice().WaitForRecord();
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice, (std::vector<std::string>{Folder().string(), "session leader", "/ERROR", task.TaskName}));

  EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), "") << "the run made no backup";
  EXPECT_THAT(FolderEntries(task.Location), ElementsAre("vardeck.log")) << "nor left a file that looks like one";
}

// The last argument turns each case's name into the instance's suffix, for example
// Faults/FailingBackupRun.LogsEverything...StartsTheNotice/WrongPassword.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailingBackupRun,
    ::testing::Values(
        FailureCase{"WrongPassword", [](app::TBackupTaskSettings& t, RunFixture&) { t.Pass = "wrong"; },
                    "Your user name and password are not defined"},
        FailureCase{"UnreachableServer",
                    [](app::TBackupTaskSettings& t, RunFixture&) { t.Server = testsupport::kUnreachableHost; },
                    "Unable to complete network request to host"},
        FailureCase{"DatabaseTheServerCannotOpen",
                    [](app::TBackupTaskSettings& t, RunFixture& f) {
                      // spoil is only ever called from the test body with the fixture itself,
                      // which is a FailingBackupRun, so this static_cast reaches the public
                      // Folder().
                      t.DB = (static_cast<FailingBackupRun&>(f).Folder() / "missing.fdb").string();
                    },
                    "I/O error during \"open\" operation for file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRun, AFirstFailureInANewRepositoryIsMailedWithTheLogItMade) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  // Both folder levels are still missing; the run has to create them to write its log.
  app::TBackupTaskSettings task = Task("new repository", (Folder() / "not yet" / "there").string());
  task.Pass = "wrong";
  task.DoSendMail = true;
  task.MailServer = peer.Address();
  task.Address = "admin@example.test";
  // A Sender that is set replaces DefaultSender in the From header.
  task.Sender = "Backups <backups@example.test>";
  // The task was never saved, so the mail settings come only from the task passed in.
  app::PerformBackup(task, false, nullptr);

  std::vector<testsupport::ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Field("header.From"), "Backups <backups@example.test>");
  ASSERT_EQ(mails[0].parts.size(), 2u);
  EXPECT_THAT(mails[0].parts[0], HasSubstr("Your user name and password are not defined"));
  EXPECT_THAT(mails[0].parts[0], EndsWith("\r\n\r\nBackup log has been attached.\r\n"));
  std::string log = LogOf(task.Location);
  EXPECT_THAT(log, HasSubstr(kFailed)) << "the log and its folders were created";
  EXPECT_THAT(log, Not(HasSubstr("Failed to send")));
  EXPECT_EQ(mails[0].parts[1] + "\r\n", log);
}

TEST_F(BackupRun, AMailOrNoticeThatCannotStartIsLoggedAndTheRunGoesOn) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  // Both mail ports are closed, so the mail cannot go. The log's tail shows a TLS error line under
  // the failure to send.
  testsupport::SmtpPeer peer({.closed = {25, 587}});
  std::string repository = Repository("repo");
  app::TBackupTaskSettings task = Task("unlucky", repository);
  task.Pass = "wrong";
  task.DoSendMail = true;
  task.MailServer = peer.Address();
  task.Address = "admin@example.test";
  // A path that does not exist, so the notice process cannot start. The run logs that instead of
  // raising.
  app::ProgramPath = (Folder() / "no such program").string();
  SaveTask(task);

  app::RunBackupTask(task.TaskName);

  // Both come after the record that the mail would have carried.
  std::string log = LogOf(repository);
  // Expected after the failure banner: the notice's failure, then the mail's failure with two
  // detail lines, then the closing empty line as the very end of the file.
  std::regex tail("\r\n" + kFailed +
                  "\r\nCreating an error dialog failed with code 2\r\n"
                  "Failed to send backup failure notice to \"admin@example.test\":\r\n[^\r\n]+\r\nTLS error: [^\r\n]+\r\n"
                  "\r\n$");
  EXPECT_TRUE(std::regex_search(log, tail)) << log;
}

TEST_F(BackupRun, ACompressedRunThatFailsBeforeCompressingRecordsAnEmptyLastBackup) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  app::TBackupTaskSettings task = Task("failing compressed", Repository("repo"));
  task.Pass = "wrong";
  task.DoArchive = true;
  SaveTask(task);
  // A stale value is planted, so the test can see the failing run overwrite it with an empty one.
  app::WriteIniString(task.TaskName, "LastBackup", "earlier.fbkz");

  app::PerformBackup(task, false, nullptr);

  EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), "");
  // ReadIniString would give "" for a missing key as well, so the raw file is checked for the key
  // with an empty value.
  EXPECT_THAT(ReadFile(app::IniFileName), HasSubstr("\nLastBackup=\n"));

  app::TBackupTaskSettings unsaved = Task("not in the settings file", Repository("unsaved"));
  // This task has no section and a correct password. The run still makes its backup and log (two
  // entries), but creates no section to hold LastBackup.
  app::PerformBackup(unsaved, false, nullptr);
  EXPECT_FALSE(app::IniSectionExists(unsaved.TaskName)) << "only a task with a section records its backup";
  EXPECT_EQ(FolderEntries(unsaved.Location).size(), 2u);
}

TEST_F(BackupRun, ATaskMissingARequiredValueDoesNothingButSayWhy) {
  std::string repository = Repository("repo");
  struct Case {
    const char* field;
    // A pointer to member lets one loop blank each required string field in turn.
    std::string app::TBackupTaskSettings::*member;
  } cases[] = {{"User", &app::TBackupTaskSettings::User},
               {"Pass", &app::TBackupTaskSettings::Pass},
               {"Server", &app::TBackupTaskSettings::Server},
               {"Location", &app::TBackupTaskSettings::Location},
               {"DB", &app::TBackupTaskSettings::DB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case gets its own task name and so its own section, while all cases share one
    // repository that must stay empty.
    app::TBackupTaskSettings task = Task(std::string("without ") + c.field, repository);
    task.RestoreTest = true;
    task.DoArchive = true;
    // The task is saved with this one field empty and every other field filled.
    task.*c.member = "";
    SaveTask(task);
    // Set before each run and checked clear after it, which shows that even a refused task clears
    // the flags.
    app::SkipMail = true;
    LogRecorder log;

    app::PerformBackup(task, true, log.Callback());

    const std::string reason = "Cannot run backup task \"" + task.TaskName + "\": it has no value for \"" + c.field +
                               "\" in the settings file \"" + app::IniFileName + "\".";
    // The reason is the only call, so the run stops before its starting banner and before anything
    // else.
    EXPECT_THAT(log.Calls(), ElementsAre(LogCall{reason, false, true})) << "the log window says why";
    EXPECT_THAT(FolderEntries(repository), IsEmpty());
    EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), "");
    EXPECT_TRUE(AllFlagsClear());
  }
  EXPECT_FALSE(Notice().HasRun());
}

// The run's user cuts a few bytes off the end of the backup's data after the
// server wrote it and before the test restore reads it (from the log
// window's callback, on the run's thread, as the run announces the test
// restore). The server restores what is left without an error; the run
// reads the restored database's state and fails like any failing run,
// leaving no test-restore database.
TEST_F(BackupRun, ATestRestoreOfABackupCutShortFailsTheRun) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);
  const std::string repository = Repository("cut before the test restore");
  app::TBackupTaskSettings task = Task("cut before the test restore", repository);
  task.RestoreTest = true;
  SaveTask(task);
  std::string backup;
  LogRecorder log;
  // The answer runs on the run's thread when the test restore is announced, so the cut falls after
  // the server has written the backup and before the restore reads it. The backup's path is found
  // by its .gbk extension.
  log.answer = [&](const LogCall& call) {
    if (call.text != "Test restore starting...") return true;
    for (const std::string& entry : FolderEntries(repository))
      if (entry.ends_with(".gbk")) backup = (fs::path(repository) / entry).string();
    // For a data end of N bytes, the file becomes N - 3 bytes long: the last three bytes of the
    // end mark and all the block fill after it are gone.
    fs::resize_file(backup, BackupDataEnd(ReadFile(backup)) - 3);
    return true;
  };

  app::PerformBackup(task, true, log.Callback());

  ASSERT_FALSE(backup.empty());
  // For a backup ".../X_sales.gbk", this gives ".../X_sales.restore_test/X_sales.fdb". That
  // database must not exist after the run.
  const std::string restored =
      app::ChangeFileExt(backup, ".restore_test") + "/" + app::ChangeFileExt(fs::path(backup).filename(), ".fdb");
  const std::string message =
      "Backup \"" + backup + "\" is cut short: the restored database \"" + restored + "\" is incomplete";
  const std::vector<std::string> lines = log.Lines();
  EXPECT_THAT(lines, Not(Contains("Test restore complete")));
  EXPECT_THAT(lines, Not(Contains(kComplete)));
  EXPECT_THAT(lines, Contains(message));
  EXPECT_THAT(LogOf(repository), HasSubstr("\r\n" + message + "\r\n" + kFailed + "\r\n\r\n"));
  EXPECT_TRUE(Notice().WaitForRecord()) << "the failure notice";
  EXPECT_THAT(FolderEntries(repository), ElementsAre(fs::path(backup).filename().string(), "vardeck.log"))
      << "no test-restore database";
}

TEST_F(BackupRun, AnAbortStopsAfterTheCurrentServerLineAndWritesNothingMore) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  // A test restore at the backup's own page size reports nothing but the
  // empty line that ends the server's output, which is the line refused. The
  // server lets nobody attach to a database it restores, so the run cannot
  // end the test restore early, says why and waits for the server.
  struct Case {
    const char* name;
    const char* abortAfter;  // the server lines after this line are refused
    ::testing::Matcher<const std::string&> serverLine;  // the one line logged after the request
    const char* waitingLine;
    std::vector<::testing::Matcher<const std::string&>> why;  // the lines that say why the server goes on
    const char* abortedLine;
  } cases[] = {{"during the backup", kStarting.c_str(), StartsWith("gbak:"),
                "Waiting for the server to stop the backup...", {}, "Backup aborted by user!"},
               {"during the test restore", "Test restore starting...", ::testing::Eq(""),
                "Waiting for the server to stop the test restore...",
                {StartsWith("The server's test restore cannot be stopped, the run waits until the server ends it: ")},
                "Restore aborted by user!"}};
  // In the first case the abort arms at the starting banner, so one gbak line gets through. In the
  // second it arms at the test restore's announcement, where the only server line left is the
  // closing empty one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string repository = Repository(c.name);
    app::TBackupTaskSettings task = Task(c.name, repository);
    task.RestoreTest = true;
    task.DoArchive = true;
    task.DoSendMail = true;
    task.MailServer = peer.Address();
    task.Address = "admin@example.test";
    SaveTask(task);
    LogRecorder log;
    bool armed = false;
    // Returning false asks the run to stop. Only batched calls, the server's lines, are refused,
    // so the run's own messages after arming still go through and are recorded.
    log.answer = [&](const LogCall& call) {
      if (call.text == c.abortAfter) armed = true;
      return !(armed && call.batched);
    };

    app::PerformBackup(task, true, log.Callback());

    std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 3u);
    auto armedAt = std::find(lines.begin(), lines.end(), c.abortAfter);
    ASSERT_NE(armedAt, lines.end());
    EXPECT_THAT(armedAt[1], c.serverLine) << "one server line after the abort request";
    EXPECT_EQ(armedAt[2], c.waitingLine);
    // After the arming line come one server line, the waiting line, the why lines and the aborted
    // line. That is 4 + why.size() lines counting the arming line itself: 4 during the backup and
    // 5 during the test restore.
    ASSERT_EQ(lines.end() - armedAt, static_cast<std::ptrdiff_t>(4 + c.why.size())) << ::testing::PrintToString(lines);
    // The lines between the waiting line and the aborted line must match the why list exactly;
    // during the backup, that list is empty.
    EXPECT_THAT(std::vector(armedAt + 3, lines.end() - 1), ::testing::ElementsAreArray(c.why));
    EXPECT_EQ(lines.back(), c.abortedLine);
    // An aborted run writes no log file at all, not even its opening.
    EXPECT_FALSE(fs::exists(fs::path(repository) / "vardeck.log"));
    EXPECT_THAT(FolderEntries(repository), IsEmpty()) << "an aborted run leaves no backup and no test restore";
    EXPECT_EQ(app::ReadIniString(task.TaskName, "LastBackup"), "");
  }
  // Mail was configured, but an abort sends nothing and starts no notice.
  EXPECT_THAT(peer.Messages(), IsEmpty());
  EXPECT_FALSE(Notice().HasRun());
}

TEST_F(BackupRun, ASecondRunOfTheSameTaskMeanwhileOnlySaysSo) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  std::string repository = Repository("repo");
  app::TBackupTaskSettings task = Task("nightly", repository);
  SaveTask(task);
  // firstInside tells the test that the first run is inside its first callback, and so already
  // holds the task's lock. secondDone lets that callback return once the second run has been
  // checked.
  std::promise<void> firstInside, secondDone;
  std::shared_future<void> secondDoneSignal = secondDone.get_future().share();
  LogRecorder first;
  // Only the first call blocks: once is cleared before waiting, so every later call passes
  // straight through.
  first.answer = [&, once = true](const LogCall&) mutable {
    if (once) {
      once = false;
      firstInside.set_value();
      secondDoneSignal.wait();
    }
    return true;
  };
  // The thread captures locals by reference and is joined before they go out of scope.
  std::thread firstRun([&] { app::PerformBackup(task, false, first.Callback()); });
  firstInside.get_future().wait();

  LogRecorder second;
  // The skipped log file keeps the refused run out of the repository's log. That log is later
  // expected to hold only healthy records.
  app::SkipLogFile = true;
  app::PerformBackup(task, false, second.Callback());
  EXPECT_THAT(second.Lines(), ElementsAre("The backup of task \"" + task.TaskName + "\" is already running"));
  EXPECT_TRUE(AllFlagsClear()) << "even a run that does nothing clears the flags";
  secondDone.set_value();
  firstRun.join();

  std::vector<std::string> entries = FolderEntries(repository);
  EXPECT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
  EXPECT_TRUE(std::regex_match(LogOf(repository), std::regex(HealthySummaryPattern(Database()))))
      << LogOf(repository);

  // A third run with the lock free must add a second healthy record. Replacing each record with
  // "x" must then leave exactly "xx": two records and nothing else.
  app::PerformBackup(task, false, nullptr);
  EXPECT_EQ(std::regex_replace(LogOf(repository), std::regex(HealthySummaryPattern(Database())), "x"), "xx")
      << "the lock was released at the end of the first run";
}

// Two installations (two settings files) that both have a task of one name
// never block each other: the second runs while the first is under way.
TEST_F(BackupRun, TasksOfOneNameInTwoSettingsFilesRunSideBySide) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  // SaveTask writes to whatever IniFileName names at that moment. Switching it saves one task name
  // into two files, and it is set back to the first before the runs.
  const std::string first_settings = app::IniFileName;
  const std::string second_settings = (Folder() / "second installation.ini").string();
  app::TBackupTaskSettings first = Task("shared name", Repository("first"));
  app::TBackupTaskSettings second = first;
  second.Location = Repository("second");
  SaveTask(first);
  app::IniFileName = second_settings;
  SaveTask(second);
  app::IniFileName = first_settings;

  LogRecorder inner;
  LogRecorder outer;
  // The inner run happens inside the outer run's first callback, on the same thread, with
  // IniFileName switched for its duration. The outer run is therefore under way when the inner one
  // starts.
  outer.answer = [&, once = true](const LogCall&) mutable {
    if (once) {
      once = false;
      app::IniFileName = second_settings;
      app::PerformBackup(second, false, inner.Callback());
      app::IniFileName = first_settings;
    }
    return true;
  };
  app::PerformBackup(first, false, outer.Callback());

  EXPECT_THAT(inner.Lines(), Not(Contains(HasSubstr("is already running"))));
  for (const std::string& repository : {first.Location, second.Location})
    EXPECT_TRUE(std::regex_match(LogOf(repository), std::regex(HealthySummaryPattern(Database())))) << repository;
}

TEST_F(BackupRun, DifferentTasksRunSideBySide) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  app::TBackupTaskSettings slow = Task("slow", Repository("slow"));
  app::TBackupTaskSettings quick = Task("quick", Repository("quick"));
  quick.DoArchive = true;
  // The same handshake as in the lock test: the slow run is held in its first callback while the
  // quick one runs on the test thread.
  std::promise<void> slowInside, quickDone;
  std::shared_future<void> quickDoneSignal = quickDone.get_future().share();
  LogRecorder slowLog;
  slowLog.answer = [&, once = true](const LogCall&) mutable {
    if (once) {
      once = false;
      slowInside.set_value();
      quickDoneSignal.wait();
    }
    return true;
  };
  std::thread slowRun([&] { app::PerformBackup(slow, false, slowLog.Callback()); });
  slowInside.get_future().wait();
  // The quick run finishes here, and its entries are read before the slow run is released, so they
  // show that it finished while the slow one was still held.
  app::PerformBackup(quick, false, nullptr);
  std::vector<std::string> quickEntries = FolderEntries(quick.Location);
  quickDone.set_value();
  slowRun.join();

  ASSERT_EQ(quickEntries.size(), 2u) << "the quick task finished while the slow one was under way";
  EXPECT_THAT(quickEntries[0], MatchesRegex(".*_sales\\.fbkz"));
  EXPECT_EQ(FolderEntries(slow.Location).size(), 2u);
}

// The file verbs' runs belong to no task: they keep to one run per database
// file (not per task name) and record no "LastBackup", not even in a user's
// task that happens to be called "Shellcmd".
TEST_F(BackupRun, RunsOfNoTaskLockTheirDatabaseFileAndRecordNothingInTheSettings) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  // Task() makes a unique name, which is then replaced by "Shellcmd", so the settings file gets a
  // user's section of exactly that name.
  app::TBackupTaskSettings usersTask = Task("x", Repository("users"));
  usersTask.TaskName = "Shellcmd";
  SaveTask(usersTask);
  const std::string otherDatabase = (Folder() / "other.fdb").string();
  testsupport::RunIsql(testsupport::CreateDatabaseStatement(otherDatabase));

  // An empty TaskName makes a run of no task, which keeps to one run per database file instead of
  // one per name.
  auto verbTask = [&](const std::string& database, const std::string& repository) {
    app::TBackupTaskSettings task = Task("unused", repository);
    task.TaskName.clear();
    task.DB = database;
    task.DoArchive = true;
    return task;
  };
  const app::TBackupTaskSettings first = verbTask(Database(), Repository("first"));
  std::promise<void> firstInside, othersDone;
  std::shared_future<void> othersDoneSignal = othersDone.get_future().share();
  LogRecorder firstLog;
  firstLog.answer = [&, once = true](const LogCall&) mutable {
    if (once) {
      once = false;
      firstInside.set_value();
      othersDoneSignal.wait();
    }
    return true;
  };
  std::thread firstRun([&] { app::PerformBackup(first, true, firstLog.Callback()); });
  firstInside.get_future().wait();

  LogRecorder sameDatabase;
  // The same database as the held first run is refused. The other database runs to the end while
  // the first run is still held.
  app::PerformBackup(verbTask(Database(), Repository("same")), true, sameDatabase.Callback());
  const std::string other = Repository("other");
  app::PerformBackup(verbTask(otherDatabase, other), true, nullptr);
  const std::vector<std::string> otherEntries = FolderEntries(other);
  othersDone.set_value();
  firstRun.join();

  EXPECT_THAT(sameDatabase.Lines(), ElementsAre("A backup of " + Database() + " is already running"));
  // Repository("same") reuses the existing folder, so this reads the folder the refused run was
  // given.
  EXPECT_THAT(FolderEntries(Repository("same")), IsEmpty());
  EXPECT_THAT(otherEntries, Contains(MatchesRegex(".*_other\\.fbkz")));
  EXPECT_THAT(FolderEntries(first.Location), Contains(MatchesRegex(".*_sales\\.fbkz")));
  EXPECT_THAT(firstLog.Lines(), Contains(kComplete));
  EXPECT_EQ(app::ReadIniString("Shellcmd", "LastBackup"), "");
  EXPECT_FALSE(Notice().HasRun());
}

// Two tasks whose databases share a file name, one compressed, back up into
// one repository within a minute, together and one after the other: every
// backup keeps a name of its own and each task's "LastBackup" its own file.
TEST_F(BackupRun, TasksOfDatabasesNamedAlikeNeverShareOrDestroyABackup) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  std::string repository = Repository("shared");
  // The branch database lies in another folder but is also named sales.fdb. Backups of both
  // databases would therefore take the same name in the shared repository.
  const std::string branchDatabase = (fs::path(Repository("branch")) / "sales.fdb").string();
  testsupport::RunIsql(testsupport::CreateDatabaseStatement(branchDatabase) +
                       "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, ITEM VARCHAR(40));\n"
                       "COMMIT;\n"
                       "INSERT INTO ORDERS VALUES (7, 'branch ledger');\n");
  const std::string branchRows = "7|branch ledger\n";
  app::TBackupTaskSettings head = Task("head office", repository);
  head.DoArchive = true;
  head.RestoreTest = true;
  app::TBackupTaskSettings branch = Task("branch", repository);
  branch.DB = branchDatabase;
  SaveTask(head);
  SaveTask(branch);
  // All four runs are meant to fall within one minute, so their time-stamped names would collide.
  WaitForRoomInTheMinute();

  // The head run on a thread and the branch run on the test thread go together. Each LastBackup is
  // read after its round, so it names that round's file.
  std::thread together([&] { app::RunBackupTask(head.TaskName); });
  app::RunBackupTask(branch.TaskName);
  together.join();
  const std::string headFirst = app::ReadIniString(head.TaskName, "LastBackup");
  const std::string branchFirst = app::ReadIniString(branch.TaskName, "LastBackup");
  app::RunBackupTask(head.TaskName);
  app::RunBackupTask(branch.TaskName);
  const std::string headSecond = app::ReadIniString(head.TaskName, "LastBackup");
  const std::string branchSecond = app::ReadIniString(branch.TaskName, "LastBackup");

  std::vector<std::string> made = {headFirst, branchFirst, headSecond, branchSecond};
  std::vector<std::string> entries = FolderEntries(repository);
  // Four backups plus the log: no backup replaced another.
  ASSERT_EQ(entries.size(), 5u) << ::testing::PrintToString(entries);
  for (const std::string& backup : made) {
    SCOPED_TRACE(backup);
    EXPECT_THAT(entries, Contains(fs::path(backup).filename().string()));
    // A name already taken gets a suffix from ~1 to ~3 before the extension, for example
    // "..._sales~1.gbk".
    EXPECT_THAT(backup, MatchesRegex(".*_sales(~[1-3])?\\.(gbk|fbkz)"));
  }
  EXPECT_THAT(headFirst, EndsWith(".fbkz"));
  EXPECT_THAT(branchSecond, EndsWith(".gbk"));
  const std::string log = LogOf(repository);
  // Counts the matches of a record pattern across the log. Two per database means that each of its
  // two runs wrote one healthy record.
  auto count = [&log](const std::string& pattern) {
    const std::regex summary(pattern);
    return std::distance(std::sregex_iterator(log.begin(), log.end(), summary), std::sregex_iterator());
  };
  EXPECT_EQ(count(HealthySummaryPattern(Database())), 2) << log;
  EXPECT_EQ(count(HealthySummaryPattern(branchDatabase)), 2) << log;

  for (const auto& [backup, rows] : {std::pair{headFirst, OriginalRows()}, std::pair{branchFirst, branchRows},
                                     std::pair{headSecond, OriginalRows()}, std::pair{branchSecond, branchRows}}) {
    SCOPED_TRACE(backup);
    LogRecorder log;
    // The task only supplies the server and its credentials; the backup's path names what to
    // restore.
    app::PerformRestore(Task("restore", ""), backup, log.Callback());
    ASSERT_THAT(log.Lines(), Contains("Restore complete!"));
    // The restored database sits next to the backup under its stem: ".../X_sales~1.fbkz" becomes
    // ".../X_sales~1.fdb".
    const std::string restored = (fs::path(backup).parent_path() / fs::path(backup).stem()).string() + ".fdb";
    // Each backup restores to its own database's rows, so no backup holds another task's data.
    EXPECT_EQ(Rows(restored), rows);
  }
}

TEST_F(BackupRun, SkipFlagsWithdrawTheTestRestoreMailAndLogForOneRun) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  std::string repository = Repository("repo");
  app::TBackupTaskSettings task = Task("window", repository);
  task.RestoreTest = true;
  task.DoSendMail = true;
  task.MailServer = peer.Address();
  task.Address = "admin@example.test";

  // Each flag covers one run only: the run clears it, as AllFlagsClear then checks.
  app::SkipRestoreTest = true;
  LogRecorder healthy;
  app::PerformBackup(task, true, healthy.Callback());
  EXPECT_THAT(healthy.Lines(), Not(Contains("Test restore starting...")));
  EXPECT_THAT(LogOf(repository), HasSubstr(kComplete));
  EXPECT_TRUE(AllFlagsClear());

  // The second run fails on a wrong password with mail and log file both skipped. The old log is
  // removed first, so its absence afterwards shows that nothing was written.
  task.Pass = "wrong";
  app::SkipMail = true;
  app::SkipLogFile = true;
  fs::remove(fs::path(repository) / "vardeck.log");
  LogRecorder failing;
  app::PerformBackup(task, true, failing.Callback());
  // Even the callback gets no failure banner when the log file is skipped.
  EXPECT_THAT(failing.Lines(), Not(Contains(kFailed)));
  EXPECT_FALSE(fs::exists(fs::path(repository) / "vardeck.log"));
  EXPECT_THAT(peer.Messages(), IsEmpty());
  EXPECT_TRUE(Notice().WaitForRecord()) << "the notice still starts";
  EXPECT_TRUE(AllFlagsClear());
}

TEST_F(BackupRun, ABackupLogThatCannotBeWrittenLeavesTheRunWithItsError) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  std::string repository = Repository("repo");
  // A folder at the log's name makes opening the log fail after the backup has been made.
  fs::create_directory(fs::path(repository) / "vardeck.log");
  app::TBackupTaskSettings task = Task("blocked log", repository);
  SaveTask(task);
  app::SkipRestoreTest = true;

  // The run is expected to raise; ADD_FAILURE records the case in which it returns.
  try {
    app::RunBackupTask(task.TaskName);
    ADD_FAILURE() << "the run returned";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), StartsWith("Cannot open file \"" + repository + "/vardeck.log\". "));
  }
  // LastBackup is written even though the run then fails on its log.
  EXPECT_THAT(app::ReadIniString(task.TaskName, "LastBackup"), HasSubstr("_sales.gbk"));
  EXPECT_TRUE(AllFlagsClear());
  // The notice says why; waited for, so that it writes nothing after the test.
  EXPECT_TRUE(Notice().WaitForRecord()) << "the notice starts";
}

// A run whose backup log cannot be written, be it that a folder stands at its
// name or that its disk fills up once the backup is made, keeps its backup,
// sends the failure mail without the log, saying why, starts the notice and
// leaves with the reason.
TEST_F(BackupRun, ALogThatCannotBeWrittenIsMailedAboutWithoutIt) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  // A 16 MiB disk under the scratch folder. The full-disk case writes its backup there and fills
  // the disk when the run reports completion.
  testsupport::SmallDisk disk(Folder(), "small", 16 * 1024 * 1024);
  const std::string blocked = Repository("blocked");
  fs::create_directory(fs::path(blocked) / "vardeck.log");
  struct Case {
    const char* name;
    std::string repository;
    bool fill_when_complete;
    std::string reason;  // how it starts
  } cases[] = {
      {"a folder at its name", blocked, false, "Cannot open file \"" + blocked + "/vardeck.log\". "},
      {"a full disk", disk.Path().string(), true,
       "Cannot write file \"" + (disk.Path() / "vardeck.log").string() + "\". No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TBackupTaskSettings task = Task(c.name, c.repository);
    task.DoSendMail = true;
    task.MailServer = peer.Address();
    task.Address = "admin@example.test";
    SaveTask(task);
    // The peer keeps mails across cases, so each case counts the mails that came before it.
    const std::size_t mails_before = peer.Messages().size();
    LogRecorder log;
    log.answer = [&](const LogCall& call) {
      // Filling the disk at the complete banner leaves the backup whole and makes the later write
      // of the log fail.
      if (c.fill_when_complete && call.text == kComplete) disk.Fill();
      return true;
    };

    std::string error;
    try {
      app::PerformBackup(task, false, log.Callback());
    } catch (const std::runtime_error& raised) {
      error = raised.what();
    }

    EXPECT_THAT(error, StartsWith(c.reason));
    EXPECT_THAT(app::ReadIniString(task.TaskName, "LastBackup"), HasSubstr("_sales.gbk")) << "the backup is kept";
    const std::vector<testsupport::ReceivedMail> mails = peer.Messages();
    ASSERT_EQ(mails.size(), mails_before + 1);
    const testsupport::ReceivedMail& mail = mails.back();
    EXPECT_EQ(mail.Field("header.Subject"), "Automated notification: Database backup failed!");
    ASSERT_EQ(mail.parts.size(), 1u) << "no log attached";
    EXPECT_THAT(mail.parts[0], EndsWith("\r\n\r\nBackup log has not been attached: " + error + "\r\n"));
    auto notice = Notice().WaitForRecord();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->back(), error);
    Notice().Forget();
  }
}

// Another run of the user keeps the backup log's lock beyond the run's wait
// for it: the run makes its backup, then fails saying so, never writing the
// log without its lock; its mail goes without the log, saying why, its
// notice starts, and the run leaves with the reason.
TEST_F(BackupRun, ABackupLogWhoseLockIsNotHadWithinTheWaitFailsTheRunAndStaysUnwritten) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  const std::string repository = Repository("held log");
  const fs::path log = fs::path(repository) / "vardeck.log";
  // The log must exist first: the lock's name is built from the file's device and inode numbers.
  std::ofstream(log).close();
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  // The test holds a lock of the name the run needs for this log for the whole test, so the run
  // never gets it.
  const platform::NamedLock holder("backup log " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  ASSERT_TRUE(holder.Owned()) << holder.Problem();
  app::TBackupTaskSettings task = Task("held log", repository);
  task.DoSendMail = true;
  task.MailServer = peer.Address();
  task.Address = "admin@example.test";
  SaveTask(task);
  app::SkipRestoreTest = true;
  const auto wait = app::BackupLogWait;
  // The wait is cut to 2 seconds and set back right after the run. The expected reason quotes that
  // 2.
  app::BackupLogWait = std::chrono::seconds(2);

  const std::string error = ErrorOfRun(task.TaskName);
  app::BackupLogWait = wait;

  const std::string reason = "Cannot lock file \"" + log.string() + "\". Another run held its lock for 2 seconds";
  EXPECT_EQ(error, reason);
  EXPECT_EQ(ReadFile(log), "") << "the log was written without its lock";
  EXPECT_THAT(app::ReadIniString(task.TaskName, "LastBackup"), HasSubstr("_sales.gbk"));
  const auto notice = Notice().WaitForRecord();
  ASSERT_TRUE(notice) << "the notice starts";
  EXPECT_EQ(notice->back(), reason);
  const std::vector<testsupport::ReceivedMail> received = peer.Messages();
  ASSERT_EQ(received.size(), 1u) << "the failure mail went";
  ASSERT_EQ(received[0].parts.size(), 1u) << "with no log attached";
  EXPECT_THAT(received[0].parts[0], HasSubstr(reason + "\r\n"));
  EXPECT_THAT(received[0].parts[0], EndsWith("\r\n\r\nBackup log has not been attached: " + reason + "\r\n"));
}

// Two tasks that share a repository fail together, round after round, and
// each one's mail takes a moment before it is refused: each run's record is
// one block of the backup log, its mail's failure after its own banner.
TEST_F(BackupRun, RunsFailingTogetherIntoOneLogEachWriteTheirRecordAsOneBlock) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  // Port 25 refuses slowly and 587 is closed, so each failure mail takes a while. The two runs'
  // records then have time to overlap if they are not written as blocks.
  testsupport::SmtpPeer peer({.listen = {"25=refuse-slowly"}, .closed = {587}});
  const std::string repository = Repository("shared");
  std::vector<app::TBackupTaskSettings> tasks;
  for (const std::string name : {"first", "second"}) {
    app::TBackupTaskSettings task = Task(name, repository);
    task.Pass = "wrong";
    task.DoSendMail = true;
    task.MailServer = peer.Address();
    task.Address = name + "@example.test";
    SaveTask(task);
    tasks.push_back(task);
  }
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> runs;
    // Each thread gets its own copy of the task, and {} passes no log callback.
    for (const app::TBackupTaskSettings& task : tasks) runs.emplace_back([task] { app::PerformBackup(task, false, {}); });
    for (std::thread& run : runs) run.join();
  }
  EXPECT_TRUE(Notice().WaitForRecord()) << "the notices start";

  const std::string log = LogOf(repository);
  const std::string opening = "\r\nBackup of ";
  std::vector<std::string> records;
  // Splits the log at each opening. The search restarts at at + 1 so it does not find the current
  // opening again, and the last record runs to the end of the file.
  for (std::size_t at = log.find(opening); at != std::string::npos;) {
    const std::size_t next = log.find(opening, at + 1);
    records.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  // Two tasks over three rounds give six records.
  ASSERT_EQ(records.size(), static_cast<std::size_t>(2 * kRounds)) << log;
  for (const std::string& record : records) {
    // A record must hold its banners, then the failure banner, then exactly one mail failure. The
    // negative lookaheads keep a record from containing a second "Failed to send", which would
    // mean another run's lines had got into it.
    const std::regex one_block("\r\nBackup of [^\r]*\r\n" + kStarting +
                               "\r\n(?:(?!Failed to send)[^])*\r\n" + kFailed +
                               "\r\nFailed to send backup failure notice to \"(first|second)@example\\.test\":"
                               "\r\n(?:(?!Failed to send)[^])*\r\n\r\n");
    EXPECT_TRUE(std::regex_match(record, one_block)) << record;
  }
}

// A settings file whose disk is full at the end of a failing run cannot take
// "LastBackup": the run says so in its record, still writes its log, mails it
// and starts the notice, and then leaves with the error.
TEST_F(BackupRun, ALastBackupThatCannotBeWrittenIsLoggedAndTheLogMailAndNoticeStillCome) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  // A 256 KiB disk for the settings file only; the repository stays on the scratch folder's disk.
  testsupport::SmallDisk disk(Folder(), "settings", 256 * 1024);
  app::IniFileName = (disk.Path() / "vardeck.ini").string();
  std::string repository = Repository("repo");
  app::TBackupTaskSettings task = Task("full settings disk", repository);
  task.Pass = "wrong";
  task.DoSendMail = true;
  task.MailServer = peer.Address();
  task.Address = "admin@example.test";
  SaveTask(task);
  // The disk is filled after SaveTask, so the run can read the task, but its write of LastBackup
  // fails.
  disk.Fill();

  const std::string error = ErrorOfRun(task.TaskName);

  const std::string reason = "Unable to write to " + app::IniFileName + ": No space left on device";
  EXPECT_EQ(error, reason);
  const std::string log = LogOf(repository);
  EXPECT_THAT(log, HasSubstr("Your user name and password are not defined"));
  // The settings error is logged as part of this run's record, before the failure banner.
  EXPECT_THAT(log, HasSubstr("\r\n" + reason + "\r\n" + kFailed + "\r\n")) << log;
  std::vector<testsupport::ReceivedMail> mails = peer.Messages();
  ASSERT_EQ(mails.size(), 1u);
  ASSERT_EQ(mails[0].parts.size(), 2u);
  EXPECT_THAT(mails[0].parts[1], HasSubstr(reason));
  EXPECT_TRUE(Notice().WaitForRecord());
  EXPECT_TRUE(AllFlagsClear());
}

// A repository whose disk fills up while the run appends its record: the run
// leaves with the reason, which its notice gives too, and the record stays cut
// short; the next run's record starts on a line of its own.
TEST_F(BackupRun, ALogCutShortByAFullDiskIsReportedAndTheNextRecordStartsOnANewLine) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::SmallDisk disk(Folder(), "small", 256 * 1024);
  const fs::path log = disk.Path() / "vardeck.log";
  // The earlier log fills its page but for 40 bytes, and no page is left.
  const std::string earlier = "\r\n" + std::string(4096 - 40 - 4, '-') + "\r\n";
  std::ofstream(log, std::ios::binary) << earlier;
  app::TBackupTaskSettings task = Task("cut log", disk.Path().string());
  task.Pass = "wrong";
  SaveTask(task);
  // Fill() returns the file it used for filling, which is removed later to make room again.
  const fs::path filler = disk.Fill();

  const std::string error = ErrorOfRun(task.TaskName);

  const std::string reason = "Cannot write file \"" + log.string() + "\". No space left on device";
  EXPECT_EQ(error, reason);
  auto notice = Notice().WaitForRecord();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->back(), reason) << "the notice says why";
  const std::string cut = ReadFile(log);
  // The record stops at the page's end, 4096 bytes, so the 40 free bytes hold only the start of
  // the new record.
  ASSERT_EQ(cut.size(), 4096u);
  ASSERT_THAT(cut, StartsWith(earlier + "\r\nBackup of "));

  // Removing the filler frees space, so the next run can write its whole record.
  fs::remove(filler);
  Notice().Forget();
  // This run fails on the wrong password as well, but it raises nothing, since its log, settings
  // and notice can all be written.
  EXPECT_EQ(ErrorOfRun(task.TaskName), "");
  // The second run fails too: its notice has written its record before the
  // test's folder goes.
  EXPECT_TRUE(Notice().WaitForRecord());
  const std::string next = ReadFile(log);
  ASSERT_THAT(next, StartsWith(cut));
  // OpeningPattern already starts with "\r\n", so the extra "\r\n" in front shows that the run
  // first ended the cut line before opening its record.
  EXPECT_TRUE(std::regex_match(next.substr(cut.size()),
                               std::regex("\r\n" + OpeningPattern(task.DB) + "[^]*\r\n" + kFailed + "\r\n\r\n")))
      << next.substr(cut.size());
}

}  // namespace
}  // namespace apptest
