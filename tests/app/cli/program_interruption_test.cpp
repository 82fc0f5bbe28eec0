// Task runs of the installed program stopped midway by real signals, against
// the local database server: a run that SIGTERM, SIGINT or SIGHUP stops ends
// as a failed run, ending a backup under way on the server early and keeping
// only a backup that the server wrote whole, and the program ends by that
// signal, never by a fault, at whatever moment the signal comes; a run
// killed outright leaves its compression's temporary file, or the file the
// server writes its backup into under a name that no backup carries (also
// when the server is killed with it and the file stays partial), which the
// next run into the repository removes while it keeps the ones that running
// compressions and backups write; a backup that the run cannot end
// early on the server is recorded with the reason.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "app/runs/restore_run.h"
#include "platform/named_lock.h"
#include "tests/app/cli/backup_task_fixture.h"
#include "tests/support/private_firebird_server.h"
#include "tests/support/run_as_nobody.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The temporary file of a compression: the compressed name's stem, the mark
// and six random letters or digits.
constexpr char kCompressingFile[] = R"(\.compressing-[A-Za-z0-9]{6}$)";
// The file the server writes a backup into: the backup's name with
// ".backing-up" in place of ".gbk".
constexpr char kBackingUpFile[] = R"(\.backing-up$)";
constexpr char kNotice[] = "Database backup: There was a problem while creating a backup!";

// Restores the backup beside it and tells whether the restored database
// holds the customer of the original.
bool RestoresToTheOriginal(const fs::path& backup) {
  app::TBackupTaskSettings server;
  server.Server = kServerHost;
  server.User = kUser;
  server.Pass = kPassword;
  app::PerformRestore(server, backup.string(), {});
  fs::path restored = fs::path(backup).replace_extension(".fdb");
  return RunIsql(ConnectStatement(restored.string()) + "SELECT NAME FROM CUSTOMER;\n").find("Ada") !=
         std::string::npos;
}

// Fills the database so that its backup takes the server a while (about
// 40 MB): long enough to be caught at each step of a run.
constexpr char kFiller[] =
    "CREATE TABLE FILLER (ID INTEGER, TEXT VARCHAR(200));\n"
    "COMMIT;\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 200000) DO BEGIN\n"
    "  INSERT INTO FILLER VALUES (:i, HASH('a' || :i) || HASH('b' || :i) || HASH('c' || :i) ||\n"
    "    HASH('d' || :i) || HASH('e' || :i) || HASH('f' || :i) || HASH('g' || :i));\n"
    "  i = i + 1; END END^\n"
    "SET TERM ;^\n"
    "COMMIT;\n";

// A database whose backup takes the server a while.
class InterruptedRunTest : public BackupTaskTest {
 protected:
  void SetUp() override {
    BackupTaskTest::SetUp();
    RunIsql(ConnectStatement(database_.string()) + kFiller);
  }
};

// The same database on a server of the test's own, which the test may kill.
class ServerKilledRunTest : public BackupTaskTest {
 protected:
  void SetUp() override {
    // The build's server restores the backups.
    ASSERT_TRUE(FirebirdServerAnswers());
    CreateDatabase(server_.Host());
    RunIsql(ConnectStatement(database_.string(), server_.Host()) + kFiller);
  }

  PrivateFirebirdServer server_{scratch_.Path()};
};

// The first entry of folder but other_than whose name matches pattern and
// that has at least size bytes (any entry, a folder too, for size 0),
// watched for up to a minute.
std::optional<fs::path> AwaitEntry(const fs::path& folder, const std::string& pattern, uintmax_t size = 0,
                                   const fs::path& other_than = {}) {
  const std::regex name_pattern(pattern);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (entry.path() != other_than && std::regex_search(name, name_pattern) &&
          (size == 0 || (entry.file_size(error) >= size && !error)))
        return entry.path();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::nullopt;
}

// Stops the process and waits until it stands still.
void Hold(pid_t process) {
  ::kill(process, SIGSTOP);
  const fs::path stat = "/proc/" + std::to_string(process) + "/stat";
  for (int i = 0; i < 10000; ++i) {
    const std::string text = ReadFile(stat);
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos || text.compare(name_end + 2, 1, "T") == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the task and kills it outright (SIGKILL) the moment `await` finds
// what it waits for, then calls `then` (when given); what `await` found, or
// nothing when the run was over first.
std::optional<fs::path> RunKilledWhenFound(const InstalledProgram& program, const std::string& task,
                                           const std::function<std::optional<fs::path>()>& await,
                                           const std::function<void()>& then = {}) {
  std::optional<fs::path> found;
  RunOptions kill;
  kill.while_running = [&](pid_t run) {
    found = await();
    ::kill(run, SIGKILL);
    if (then) then();
  };
  EXPECT_EQ(program.Run({task}, kill).exit_code, 128 + SIGKILL);
  return found;
}

// A run held still while another runs into the same repository.
struct HeldRun {
  bool held = false;  // the file it writes was there while it stood still
  bool kept = false;  // and was still there once the other run ended
  ProgramResult other;
  ProgramResult run;
};

// Runs the task `held` and, the moment `await` finds the file it writes,
// holds it still while the task `other` runs; then lets it go on.
HeldRun RunHeldWhileAnotherRuns(const InstalledProgram& program, const std::string& held, const std::string& other,
                                const std::function<std::optional<fs::path>()>& await) {
  HeldRun result;
  RunOptions hold;
  hold.while_running = [&](pid_t run) {
    const std::optional<fs::path> writing = await();
    Hold(run);
    result.held = writing && fs::exists(*writing);
    if (result.held) {
      result.other = program.Run({other});
      result.kept = fs::exists(*writing);
    }
    ::kill(run, SIGCONT);
  };
  result.run = program.Run({held}, hold);
  return result;
}

// Holds the run still the moment a file whose name matches pattern turns up,
// sends it signal and lets it go on; `caught` tells whether the file was
// still there while the run stood still.
std::function<void(pid_t)> SignalWhenItAppears(const fs::path& folder, const std::string& pattern, int signal,
                                               bool& caught) {
  return [folder, pattern, signal, &caught](pid_t run) {
    std::optional<fs::path> file = AwaitEntry(folder, pattern);
    Hold(run);
    caught = file && fs::exists(*file);
    ::kill(run, signal);
    ::kill(run, SIGCONT);
  };
}

// SIGTERM at any moment of a whole run, from its start to its last moments
// (test restore and compression included): the program ends either by the
// signal or, when the signal came after its work, with 0, never by a fault,
// and "LastBackup" names either nothing or a backup that restores.
TEST_F(BackupTaskTest, SigtermAtAnyMomentOfARunEndsItCleanly) {
  Task task = NewTask("swept");
  task.restore_test = true;
  task.archive = true;
  WriteTasks({task});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(program_.Run({task.name}).exit_code, 0);
  const auto whole_run = std::chrono::steady_clock::now() - started;

  constexpr int kRuns = 80;
  std::set<int> statuses;
  std::string last_checked = LastBackup(task);
  for (int run = 0; run < kRuns; ++run) {
    RunOptions options;
    // Spread over the run and a little past its end.
    const auto delay = whole_run * 1.2 * run / kRuns;
    options.while_running = [delay](pid_t process) {
      std::this_thread::sleep_for(delay);
      ::kill(process, SIGTERM);
    };
    ProgramResult result = program_.Run({task.name}, options);
    SCOPED_TRACE("SIGTERM after " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
                 " ms");
    statuses.insert(result.exit_code);
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 128 + SIGTERM) << result.exit_code << result.err;
    const std::string last = LastBackup(task);
    if (last.empty() || last == last_checked) continue;
    EXPECT_TRUE(RestoresToTheOriginal(last)) << last;
    last_checked = last;
  }
  for (const std::string& name : FileNames(task.repository)) {
    EXPECT_FALSE(std::regex_search(name, std::regex(kCompressingFile))) << name;
    EXPECT_FALSE(name.ends_with(".restore_test")) << name;
  }
  // The signal came both during runs and after them.
  EXPECT_EQ(statuses.count(128 + SIGTERM), 1u);
}

TEST_F(InterruptedRunTest, ASignalEndsTheRunAsAFailedRunAndTheProgramByThatSignal) {
  struct Case {
    const char* name;
    int signal;
    const char* during;  // the name of the file the step makes
    bool restore_test;
    bool archive;
    bool backup_kept;  // the server had written the backup whole
  };
  // The backup file is reserved once the server has accepted the task; the
  // server makes the test-restore database. A backup under way is ended
  // early on the server.
  const Case cases[] = {
      {"SIGTERM during the backup", SIGTERM, kBackingUpFile, false, false, false},
      {"SIGINT during the backup", SIGINT, kBackingUpFile, true, true, false},
      {"SIGHUP during the backup", SIGHUP, kBackingUpFile, false, true, false},
      {"SIGTERM during the test restore", SIGTERM, R"(\.restore_test$)", true, true, true},
      {"SIGTERM during the compression", SIGTERM, kCompressingFile, false, true, true},
      {"SIGINT during the compression", SIGINT, kCompressingFile, false, true, true},
      {"SIGHUP during the compression", SIGHUP, kCompressingFile, true, true, true},
  };
  const std::vector<Task> tasks = WriteTaskPerCase(cases);

  for (size_t i = 0; i < tasks.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path& repository = tasks[i].repository;
    bool caught = false;
    RunOptions options;
    options.while_running = SignalWhenItAppears(repository, c.during, c.signal, caught);
    ProgramResult result = program_.Run({tasks[i].name}, options);
    ASSERT_TRUE(caught) << "the step was over before the signal came";

    EXPECT_EQ(result.exit_code, 128 + c.signal) << result.err;
    EXPECT_NE(result.err.find(kNotice), std::string::npos) << result.err;
    const std::string log = ReadFile(repository / "vardeck.log");
    EXPECT_EQ(log.find(kComplete), std::string::npos) << log;
    const std::string failure = std::string("Backup interrupted by signal SIG") + sigabbrev_np(c.signal);
    EXPECT_TRUE(log.ends_with(failure + "\r\n" + kFailed + "\r\n")) << log;

    // Nothing is left that looks like, or hides, a backup but the backup
    // that the server wrote whole, named by "LastBackup".
    std::set<std::string> files = FileNames(repository);
    files.erase("vardeck.log");
    if (!c.backup_kept) {
      EXPECT_TRUE(files.empty()) << *files.begin();
      EXPECT_EQ(LastBackup(tasks[i]), "");
      continue;
    }
    ASSERT_EQ(files.size(), 1u) << (files.empty() ? "none" : *files.rbegin());
    EXPECT_TRUE(std::regex_match(*files.begin(), std::regex(R"(\d\d\.\d\d\.\d\d_\d{4}_sales\.gbk)")))
        << *files.begin();
    EXPECT_EQ(LastBackup(tasks[i]), (repository / *files.begin()).string());
  }
  EXPECT_TRUE(RestoresToTheOriginal(LastBackup(tasks.back())));
}

// Tells whether the process has ended (and waits to be collected), watching
// for up to `wait`.
bool EndsWithin(pid_t process, std::chrono::milliseconds wait) {
  const fs::path stat = "/proc/" + std::to_string(process) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  do {
    const std::string text = ReadFile(stat);
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Another run of the user holds the backup log's lock while the run waits
// for it to write its record: SIGTERM ends the wait at once. The run fails
// saying why its log was not written (never without its lock), its notice
// starts, its backup stays, and the program ends by the signal.
TEST_F(BackupTaskTest, ATerminationSignalEndsTheWaitForTheBackupLogsLock) {
  Task task = NewTask("log lock");
  WriteTasks({task});
  const fs::path log = task.repository / "vardeck.log";
  WriteFile(log, "");
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  auto holder = std::make_unique<platform::NamedLock>("backup log " + std::to_string(info.st_dev) + ":" +
                                                      std::to_string(info.st_ino));
  ASSERT_TRUE(holder->Owned()) << holder->Problem();

  bool waiting = false;
  bool ended = false;
  RunOptions options;
  options.while_running = [&](pid_t run) {
    // "LastBackup" is written just before the log is opened.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (LastBackup(task).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    waiting = !EndsWithin(run, std::chrono::milliseconds(0));
    ::kill(run, SIGTERM);
    ended = EndsWithin(run, std::chrono::seconds(10));
    // A run that still waits gets the lock now, and ends.
    holder.reset();
  };
  ProgramResult result = program_.Run({task.name}, options);

  ASSERT_TRUE(waiting) << "the run did not wait for the log's lock: " << result.err;
  EXPECT_TRUE(ended) << "the run went on waiting after the signal";
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  const std::string reason = "Cannot lock file \"" + log.string() +
                             "\". A termination signal (SIGTERM) ended the wait for its lock";
  EXPECT_NE(result.err.find(kNotice), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(log), "") << "the log was written without its lock";
  EXPECT_FALSE(LastBackup(task).empty());
}

// A signal during a backup that the run cannot end early on the server (the
// database refuses the attachment that would end it): the run's record says
// why and that the run waits for the server, then fails by the signal.
TEST_F(InterruptedRunTest, ASignalThatCannotEndTheServersBackupIsRecordedWithTheReason) {
  const ClientProgramsRefused refused(database_.string());
  Task task = NewTask("unstoppable");
  WriteTasks({task});
  bool caught = false;
  RunOptions options;
  options.while_running = SignalWhenItAppears(task.repository, kBackingUpFile, SIGTERM, caught);

  ProgramResult result = program_.Run({task.name}, options);

  ASSERT_TRUE(caught) << "the backup was over before the signal came";
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  const std::string log = ReadFile(task.repository / "vardeck.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nThe server's backup cannot be stopped, the run waits until "
                                                "the server ends it: [\\s\\S]*Client programs are refused here")))
      << log;
  EXPECT_TRUE(log.ends_with("Backup interrupted by signal SIGTERM\r\n" + std::string(kFailed) + "\r\n")) << log;
  EXPECT_TRUE(FileNames(task.repository) == std::set<std::string>{"vardeck.log"});
}

TEST_F(InterruptedRunTest, TheNextRunRemovesAKilledCompressionsFileButNotOneStillBeingWritten) {
  Task killed = NewTask("killed");
  killed.archive = true;
  Task sharing = NewTask("sharing");
  sharing.archive = true;
  sharing.repository = killed.repository;
  WriteTasks({killed, sharing});
  const fs::path& repository = killed.repository;

  const std::optional<fs::path> leftover =
      RunKilledWhenFound(program_, killed.name, [&] { return AwaitEntry(repository, kCompressingFile, 1); });
  ASSERT_TRUE(leftover && fs::exists(*leftover)) << "the compression was over before the kill";
  // Names that are not a compression's temporary file are never touched.
  const std::set<std::string> strangers = {"notes.compressing-abc", "notes.compressing-abcdefg",
                                            "thesis.compressing-abc123", "keep.txt"};
  for (const std::string& name : strangers) WriteFile(repository / name, "mine");

  // The second run of the killed task stands still while it compresses (its
  // file holds data, so the compression holds its lock); the other task runs
  // meanwhile into the same repository.
  const HeldRun second = RunHeldWhileAnotherRuns(program_, killed.name, sharing.name, [&] {
    return AwaitEntry(repository, kCompressingFile, 1, *leftover);
  });
  ASSERT_TRUE(second.held) << "the second compression was over before it could be held";
  EXPECT_TRUE(second.kept) << "a compression still being written was removed";
  EXPECT_EQ(second.other.exit_code, 0) << second.other.err;
  EXPECT_EQ(second.run.exit_code, 0) << second.run.err;

  const std::set<std::string> names = FileNames(repository);
  for (const std::string& name : names)
    EXPECT_FALSE(std::regex_search(name, std::regex(kCompressingFile)) && strangers.count(name) == 0)
        << name << " was left";
  for (const std::string& name : strangers) EXPECT_EQ(names.count(name), 1u) << name << " was removed";
  // The killed run's backup, whole, and the two compressed ones.
  EXPECT_EQ(names.count(fs::path(*leftover).replace_extension(".gbk").filename()), 1u);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".fbkz"); }),
            2);
  for (const Task& task : {killed, sharing}) EXPECT_TRUE(RestoresToTheOriginal(LastBackup(task)));
}

// Waits until the server no longer has the database open: a backup that a
// killed run left to the server has ended.
bool AwaitServerDone(const fs::path& database) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (DatabasesInUse().find(database.string()) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// True when path names the file that info describes.
bool SameFile(const fs::path& path, const struct stat& info) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

// The names in the folder that a finished backup carries.
std::set<std::string> FinishedBackupNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : FileNames(folder))
    if (std::regex_search(name, std::regex(R"(\.(gbk|fbkz)$)"))) names.insert(name);
  return names;
}

// A run killed outright while the server writes its backup leaves no file
// under a finished backup's name, neither then nor once the server has
// written the rest; the next run into the repository removes what it left,
// but not the file of a backup still being written by a live run, nor files
// of other users or of names the program does not make.
TEST_F(InterruptedRunTest, TheNextRunRemovesAKilledBackupButNotOneStillBeingWritten) {
  Task killed = NewTask("killed backup");
  Task sharing = NewTask("sharing backup");
  sharing.repository = killed.repository;
  WriteTasks({killed, sharing});
  const fs::path& repository = killed.repository;
  // Any file of a run's with data: what the server writes into.
  const std::string written = R"(_sales[~.])";
  struct stat left {};

  const std::optional<fs::path> leftover =
      RunKilledWhenFound(program_, killed.name, [&] { return AwaitEntry(repository, written, 1); });
  ASSERT_TRUE(leftover && ::stat(leftover->c_str(), &left) == 0) << "the backup was over before the kill";
  EXPECT_TRUE(FinishedBackupNames(repository).empty()) << "while the server writes";
  ASSERT_TRUE(AwaitServerDone(database_)) << "the server did not end the killed run's backup";
  EXPECT_TRUE(FinishedBackupNames(repository).empty()) << "once the server wrote it";
  EXPECT_TRUE(fs::exists(*leftover)) << "nothing but a later run removes it";

  // Names the program does not make, and a name it makes that belongs to
  // another user, are never touched.
  const std::set<std::string> strangers = {"notes.backing-up", "24.01.05_0230_.backing-up",
                                            "24.01.05_0230_orders.backing-up.old", "keep.txt"};
  for (const std::string& name : strangers) WriteFile(repository / name, "mine");
  const fs::path foreign = repository / "24.01.05_0230_orders.backing-up";
  ASSERT_EQ(RunAsNobody([&] {
              const int file = ::open(foreign.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
              return file >= 0 && ::write(file, "theirs", 6) == 6 ? 0 : 1;
            }),
            0);

  // The second run of the killed task stands still while the server writes
  // its backup; the other task runs meanwhile into the same repository. The
  // second run removes the killed run's file before it reserves its own,
  // which may take the same name.
  const HeldRun second = RunHeldWhileAnotherRuns(program_, killed.name, sharing.name, [&] {
    for (int i = 0; i < 60000 && SameFile(*leftover, left); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return AwaitEntry(repository, written, 1);
  });
  ASSERT_TRUE(second.held) << "the second backup was over before it could be held";
  EXPECT_TRUE(second.kept) << "a backup still being written was removed";
  EXPECT_EQ(second.other.exit_code, 0) << second.other.err;
  EXPECT_EQ(second.run.exit_code, 0) << second.run.err;

  const std::set<std::string> names = FileNames(repository);
  EXPECT_EQ(names.count(leftover->filename()), 0u) << "the killed run's file was left";
  for (const std::string& name : strangers) {
    EXPECT_EQ(names.count(name), 1u) << name << " was removed";
    EXPECT_EQ(ReadFile(repository / name), "mine");
  }
  EXPECT_EQ(names.count(foreign.filename()), 1u) << "another user's file was removed";
  // The two backups the runs found whole, named by "LastBackup".
  EXPECT_EQ(FinishedBackupNames(repository),
            (std::set<std::string>{fs::path(LastBackup(killed)).filename().string(),
                                   fs::path(LastBackup(sharing)).filename().string()}));
  for (const Task& task : {killed, sharing}) EXPECT_TRUE(RestoresToTheOriginal(LastBackup(task)));
}

// A run killed outright while the server writes its backup, and the server
// killed too (as when the machine stops): the partial backup carries no
// finished backup's name; once the server is back, the next run removes it
// and keeps only the backup it found whole, named by "LastBackup".
TEST_F(ServerKilledRunTest, TheNextRunRemovesThePartialBackupOfAKilledRunAndServer) {
  Task task = NewTask("killed with the server");
  task.server = server_.Host();
  WriteTasks({task});
  const fs::path& repository = task.repository;

  // Any file of the run's with data: what the server writes into.
  ::testing::AssertionResult server_killed = ::testing::AssertionFailure();
  const std::optional<fs::path> leftover =
      RunKilledWhenFound(program_, task.name, [&] { return AwaitEntry(repository, R"(_sales[~.])", 1); },
                         [&] { server_killed = server_.Kill(); });
  ASSERT_TRUE(server_killed);
  ASSERT_TRUE(leftover && fs::exists(*leftover)) << "the backup was over before the kill";
  const uintmax_t partial = fs::file_size(*leftover);
  EXPECT_TRUE(FinishedBackupNames(repository).empty()) << "the partial backup carries a finished backup's name";

  server_.Start();
  const ProgramResult next = program_.Run({task.name});
  ASSERT_EQ(next.exit_code, 0) << next.err;

  const fs::path last = LastBackup(task);
  EXPECT_EQ(FileNames(repository), (std::set<std::string>{"vardeck.log", last.filename()}))
      << "the killed run's " << leftover->filename() << " is left, or the run's backup is unnamed";
  EXPECT_GT(fs::file_size(last), partial) << "the server had written the whole backup before it was killed";
  EXPECT_TRUE(RestoresToTheOriginal(last));
}

// A run killed during its test restore leaves the test restore's folder with
// its database, and its backup closed to other users; the next run of the
// task removes that folder, while files of names that the program does not
// make stay.
TEST_F(InterruptedRunTest, TheNextRunRemovesAKilledTestRestoreAndNothingElse) {
  Task task = NewTask("killed restore");
  task.restore_test = true;
  WriteTasks({task});
  const fs::path& repository = task.repository;
  const std::set<std::string> strangers = {"thesis.compressing-abc123", "thesis.restore_test", "keep.txt"};
  for (const std::string& name : strangers) WriteFile(repository / name, "mine");

  // The test restore's folder, once the server writes its database there.
  const std::optional<fs::path> leftover = RunKilledWhenFound(program_, task.name, [&]() -> std::optional<fs::path> {
    const std::optional<fs::path> folder = AwaitEntry(repository, R"(_[0-9]{4}_.*\.restore_test$)");
    if (folder && !AwaitEntry(*folder, R"(\.fdb$)", 1)) return std::nullopt;
    return folder;
  });
  ASSERT_TRUE(leftover && fs::exists(*leftover)) << "the test restore was over before the kill";
  const fs::path backup = fs::path(*leftover).replace_extension(".gbk");
  EXPECT_EQ(RunAsNobody([&] { return ::open(backup.c_str(), O_WRONLY | O_NONBLOCK) < 0 ? 0 : 1; }), 0)
      << "the killed run's backup is open to other users";

  ProgramResult next = program_.Run({task.name});
  EXPECT_EQ(next.exit_code, 0) << next.err;

  const std::set<std::string> names = FileNames(repository);
  EXPECT_EQ(names.count(leftover->filename()), 0u) << "the killed run's test restore was left";
  for (const std::string& name : strangers) {
    EXPECT_EQ(names.count(name), 1u) << name << " was removed";
    EXPECT_EQ(ReadFile(repository / name), "mine");
  }
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".restore_test"); }),
            1) << "only the stranger's";
}

}  // namespace
}  // namespace testsupport
