// Restore runs against the local database server: plain, compressed and
// archived backups, the report sequence, a database that exists already, a
// decompressed file that must not overwrite anything, failed decompression,
// backups cut short, a named pipe in a backup's place, a work file swapped
// for another file, and abort.
#include "app/runs/restore_run.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <latch>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "app/archive/compressed_backup.h"
#include "app/runs/backup_run.h"
#include "app/tasks/settings_file.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/small_disk.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The quoted name of a work file that decompresses into `decompressed`:
// that name, ".restoring-" and six random letters or digits.
::testing::Matcher<const std::string&> QuotedWorkFile(const fs::path& decompressed) {
  std::string literal;
  for (char c : decompressed.string()) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) literal += '\\';
    literal += c;
  }
  return MatchesRegex("\"" + literal + "\\.restoring-[A-Za-z0-9]{6}\"");
}

class RestoreRun : public RunFixture {
 protected:
  // Makes a backup of the fixture's database with the backup run; returns
  // the file ("LastBackup") renamed to `name` in a fresh repository.
  std::string Backup(const std::string& name, bool compressed) {
    std::string repository = Repository("repo" + std::to_string(++backups_));
    app::TBackupTaskSettings task = Task("make " + name, repository);
    task.DoArchive = compressed;
    SaveTask(task);
    app::RunBackupTask(task.TaskName);
    std::string made = app::ReadIniString(task.TaskName, "LastBackup");
    fs::remove(fs::path(repository) / "vardeck.log");
    std::string renamed = (fs::path(repository) / name).string();
    fs::rename(made, renamed);
    return renamed;
  }

  app::TBackupTaskSettings Credentials() const { return Task("restore", ""); }

  // Whether the server has no database of the folder open, within a minute:
  // a restore that failed midway may keep its database open a moment.
  static bool ServerLetGo(const std::string& folder) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(200)))
      if (testsupport::DatabasesInUse().find(folder + "/") == std::string::npos) return true;
    return false;
  }

 private:
  int backups_ = 0;
};

TEST_F(RestoreRun, APlainBackupBecomesADatabaseBesideItWithTheReportsInOrder) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  std::string backup = Backup("X.gbk", false);
  std::string database = (fs::path(backup).parent_path() / "X.fdb").string();
  LogRecorder log;

  app::PerformRestore(Credentials(), backup, log.Callback());

  std::vector<LogCall> calls = log.Calls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[0], (LogCall{"Restore " + Quoted(backup), false, true}));
  EXPECT_EQ(calls[1], (LogCall{"Connecting to server..", false, true}));
  EXPECT_EQ(calls[2], (LogCall{"Restoring from " + Quoted(backup), false, true}));
  for (size_t i = 3; i + 2 < calls.size(); ++i) {
    EXPECT_THAT(calls[i].text, StartsWith("gbak:")) << i;
    EXPECT_TRUE(calls[i].batched) << i;
  }
  EXPECT_EQ(calls[calls.size() - 2], (LogCall{"", true, true})) << "the server's final empty line";
  EXPECT_EQ(calls.back(), (LogCall{"Restore complete!", false, true}));
  EXPECT_THAT(log.Lines(), Contains(HasSubstr("gbak:finishing, closing, and going home")))
      << "the server reports verbosely";

  EXPECT_EQ(Rows(database), OriginalRows());
  std::string pageSize = testsupport::RunIsql(testsupport::ConnectStatement(database) +
                                              "SELECT MON$PAGE_SIZE FROM MON$DATABASE;\n");
  EXPECT_THAT(pageSize, HasSubstr("16384"));
  EXPECT_THAT(FolderEntries(fs::path(backup).parent_path()), ElementsAre("X.fdb", "X.gbk"));
}

// A database of the name the restore would create is never replaced: the
// run says so in its own words (the server's would name a switch of its own
// tool) before anything is decompressed or the server is asked.
TEST_F(RestoreRun, AnExistingDatabaseIsRefusedInTheProgramsOwnWords) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    const std::string backup = Backup(compressed ? "X.fbkz" : "X.gbk", compressed);
    app::PerformRestore(Credentials(), backup, LogRecorder().Callback());
    const std::string database = (fs::path(backup).parent_path() / "X.fdb").string();
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    EXPECT_THAT(log.Lines(),
                ElementsAre("Restore " + Quoted(backup),
                            "The database " + Quoted(database) +
                                " already exists: a restore creates a new database and never replaces one. Move or "
                                "rename it, then restore again.",
                            "Restore failed!"));
    EXPECT_EQ(Rows(database), OriginalRows());
  }
}

// A file that is no backup, or only the first bytes of one, plain or
// compressed, is named as such before the server is asked, and leaves only
// itself behind.
TEST_F(RestoreRun, AFileThatIsNoBackupIsNamedAsSuch) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const std::string whole = ReadFile(Backup("whole.gbk", false));
  struct Case {
    const char* name;
    std::string content;
    std::string problem;
  } cases[] = {
      {"X.gbk", whole.substr(0, 12), "is not a backup: it is too short to be one (12 bytes)"},
      {"X.gbk", "", "is not a backup: it is too short to be one (0 bytes)"},
      {"X.gbk", "SQLite format 3" + std::string(100, '\0'),
       "is not a backup: it does not begin as a backup of the database server does"},
      {"X.fbkz", whole.substr(0, 20), "holds no backup: it is too short to be one (20 bytes)"},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string repository = Repository("no backup " + std::to_string(++made));
    const std::string plain = repository + "/plain";
    std::ofstream(plain, std::ios::binary) << c.content;
    std::string backup = repository + "/" + c.name;
    if (fs::path(c.name).extension() == ".fbkz") {
      fs::rename(plain, repository + "/X.gbk");
      std::string compressed = repository + "/X.gbk";
      app::CompressBackupFile(compressed, nullptr);
      fs::remove(repository + "/X.gbk");
    } else {
      fs::rename(plain, backup);
    }
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    const std::vector<std::string> lines = log.Lines();
    const std::string head = fs::path(backup).extension() == ".fbkz" ? "Compressed backup " : "The file ";
    EXPECT_THAT(lines, Contains(head + Quoted(backup) + " " + c.problem)) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[lines.size() - (head == "The file " ? 1 : 2)], "Restore failed!");
    EXPECT_THAT(lines, Not(Contains("Connecting to server..")));
    EXPECT_THAT(FolderEntries(repository), ElementsAre(c.name));
  }
}

// A named pipe under a backup's name, plain or compressed, as another user
// could plant in a sticky folder: the restore fails at once with the reason,
// never waiting for a writer of the pipe (which no signal would end). A
// restore still waiting after ten seconds is let go by opening the pipe for
// writing, so that the test fails rather than hangs.
TEST_F(RestoreRun, ABackupThatIsANamedPipeFailsAtOnce) {
  for (const char* name : {"X.gbk", "X.fbkz"}) {
    SCOPED_TRACE(name);
    const std::string repository = Repository(std::string("pipe ") + name);
    const std::string backup = repository + "/" + name;
    ASSERT_EQ(::mkfifo(backup.c_str(), 0644), 0);
    LogRecorder log;
    std::promise<void> ended;
    std::thread restore([&] {
      app::PerformRestore(Credentials(), backup, log.Callback());
      ended.set_value();
    });

    const bool at_once = ended.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!at_once) {
      const int writer = ::open(backup.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    restore.join();

    EXPECT_TRUE(at_once) << "the restore waited for a writer of the pipe";
    std::vector<std::string> expected = {"Restore " + Quoted(backup)};
    if (fs::path(name).extension() == ".fbkz") expected.push_back("Backup is compressed, decompressing: ");
    expected.push_back("Cannot open file " + Quoted(backup) + ". It is not a regular file");
    expected.push_back("Restore failed!");
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_THAT(FolderEntries(repository), ElementsAre(name));
  }
}

TEST_F(RestoreRun, ACompressedBackupIsDecompressedBesideItRestoredAndTheWorkFileRemoved) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  struct Case {
    const char* name;
    const char* present;       // a file that lay beside the backup before the run
    const char* decompressed;  // the backup inside the compressed one
    std::vector<std::string> after;
  } cases[] = {
      {"X.fbkz", nullptr, "X.fbk", {"X.fbkz", "X.fdb"}},
      {"X.fbkz", "X.fbk", "X.fbk", {"X.fbk", "X.fbkz", "X.fdb"}},
      {"X.gbk.zlib", "X.gbk", "X.gbk", {"X.fdb", "X.gbk", "X.gbk.zlib"}},
      {"X.ZLIB", nullptr, "X", {"X.ZLIB", "X.fdb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.present ? std::string(" beside ") + c.present : ""));
    std::string backup = Backup(c.name, true);
    fs::path folder = fs::path(backup).parent_path();
    if (c.present) std::ofstream(folder / c.present) << "not to be touched";
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Restore " + Quoted(backup));
    EXPECT_EQ(lines[1], "Backup is compressed, decompressing: ");
    ASSERT_THAT(lines[2], StartsWith("Decompressed to "));
    const std::string workFile = lines[2].substr(std::string("Decompressed to ").size());
    EXPECT_THAT(workFile, QuotedWorkFile(folder / c.decompressed));
    EXPECT_EQ(lines[3], "Connecting to server..");
    EXPECT_EQ(lines[4], "Restoring from " + workFile);
    EXPECT_EQ(lines[lines.size() - 2], "Restore complete!");
    EXPECT_EQ(lines.back(), "Removing temporary file " + workFile);
    EXPECT_THAT(log.Calls(), Contains(LogCall{"100%", false, false}));

    EXPECT_THAT(FolderEntries(folder), ElementsAreArray(c.after));
    if (c.present) {
      EXPECT_EQ(ReadFile(folder / c.present), "not to be touched");
    }
    EXPECT_EQ(Rows((folder / "X.fdb").string()), OriginalRows());
  }
}

TEST_F(RestoreRun, AFailedDecompressionIsReportedAndLeavesOnlyWhatWasThere) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no such file
    const char* message;
    bool removesWorkFile;
  } cases[] = {
      {"missing.fbkz", nullptr, "Cannot open file ", false},
      {"damaged.fbkz", "\x78\x9c this is not deflate data", "Compressed backup ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string repository = Repository(std::string("repo-") + c.name);
    std::string backup = (fs::path(repository) / c.name).string();
    if (c.content) std::ofstream(backup, std::ios::binary) << c.content;
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_THAT(lines[2], StartsWith(c.message));
    EXPECT_THAT(lines[2], HasSubstr("\"" + backup + "\"")) << "the message names the file";
    EXPECT_EQ(lines[3], "Restore failed!");
    if (c.removesWorkFile) {
      ASSERT_EQ(lines.size(), 5u);
      ASSERT_THAT(lines[4], StartsWith("Removing temporary file "));
      EXPECT_THAT(lines[4].substr(std::string("Removing temporary file ").size()),
                  QuotedWorkFile(fs::path(backup).replace_extension(".fbk")));
      EXPECT_THAT(FolderEntries(repository), ElementsAre(c.name));
    } else {
      EXPECT_EQ(lines.size(), 4u);
      EXPECT_THAT(FolderEntries(repository), IsEmpty());
    }
  }
}

// A compressed backup cut short or with a flipped bit never becomes a
// database: the run fails naming the file and leaves only the backup.
TEST_F(RestoreRun, ADamagedCompressedBackupFailsAndLeavesNoDatabase) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);
  const std::string whole = ReadFile(Backup("whole.fbkz", true));
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  } cases[] = {
      {"half", whole.substr(0, whole.size() / 2), "is incomplete: it ends before its end marker"},
      {"block", whole.substr(0, 65536), "is incomplete: it ends before its end marker"},
      {"checksum", whole.substr(0, whole.size() - 1) + static_cast<char>(whole.back() ^ 1),
       "is damaged: its checksum does not match its data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string repository = Repository(std::string("damaged-") + c.name);
    const std::string backup = repository + "/X.fbkz";
    std::ofstream(backup, std::ios::binary) << c.content;
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Compressed backup " + Quoted(backup) + " " + c.message);
    EXPECT_EQ(lines[3], "Restore failed!");
    EXPECT_THAT(lines, Not(Contains("Restore complete!")));
    EXPECT_THAT(FolderEntries(repository), ElementsAre("X.fbkz"));
  }
}

// The server restores a plain backup cut short and leaves the database it
// made shut down, holding part of the rows: mostly without an error (a cut
// inside a large record ends the server's connection). The run reads the
// database's state, says "Restore failed!" and leaves no database. The same
// backup whole restores as ever.
TEST_F(RestoreRun, APlainBackupCutShortFailsAndLeavesNoDatabase) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);
  const std::string whole = ReadFile(Backup("whole.gbk", false));
  const std::size_t insideRecord = whole.find("deck brush");
  ASSERT_NE(insideRecord, std::string::npos);
  struct Case {
    const char* name;
    std::size_t length;
    bool serverSilent;  // the server's output shows no error
  } cases[] = {
      {"half, inside a large record", whole.size() / 2, false},
      {"a few bytes short", BackupDataEnd(whole) - 3, true},
      {"inside a small record", insideRecord + 4, true},
      {"whole", whole.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string repository = Repository(std::string("cut ") + c.name);
    const std::string backup = repository + "/X.gbk";
    const std::string database = repository + "/X.fdb";
    std::ofstream(backup, std::ios::binary) << whole.substr(0, c.length);
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 5u);
    if (c.length == whole.size()) {
      EXPECT_EQ(lines.back(), "Restore complete!");
      EXPECT_EQ(Rows(database), OriginalRows());
      EXPECT_THAT(FolderEntries(repository), ElementsAre("X.fdb", "X.gbk"));
      continue;
    }
    EXPECT_THAT(lines, Not(Contains("Restore complete!")));
    EXPECT_EQ(lines.back(), "Restore failed!");
    if (c.serverSilent) {
      EXPECT_EQ(lines[lines.size() - 2], "Backup " + Quoted(backup) + " is cut short: the restored database " +
                                             Quoted(database) + " is incomplete");
    }
    EXPECT_THAT(FolderEntries(repository), ElementsAre("X.gbk"));
  }
}

// Another account that can write the backup's folder swaps the name of
// each new work file for its own thing the moment the file appears
// (inotify): a link to a file of the run's user, or a hard link to a file of
// its own. The account is the server's own, in a folder it owns (a folder
// that other users may write is refused before any restore begins). Nothing
// reaches the swapped-in files, and the server is never asked to read one.
TEST_F(RestoreRun, AWorkFileSwappedForAnotherFileIsNeitherWrittenNorRestored) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const passwd* server = ::getpwnam("firebird");
  ASSERT_NE(server, nullptr);
  const std::string backup = Backup("X.fbkz", true);
  const fs::path victim = Folder() / "victim";
  std::ofstream(victim) << "a file of the run's user";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  enum class Swap { LinkToVictim, HardLinkToOwnFile };
  for (Swap swap : {Swap::LinkToVictim, Swap::HardLinkToOwnFile}) {
    const bool linkToVictim = swap == Swap::LinkToVictim;
    SCOPED_TRACE(linkToVictim ? "link to a file of the run's user" : "hard link to a file of its own");
    const fs::path folder = Repository(linkToVictim ? "swapped for a link" : "swapped for a hard link");
    ASSERT_EQ(::chown(folder.c_str(), server->pw_uid, server->pw_gid), 0);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all);
    const std::string compressed = (folder / "X.fbkz").string();
    fs::copy_file(backup, compressed);
    const fs::path planted = folder / "planted";
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    int swapped = -1;
    std::thread other([&] {
      swapped = testsupport::RunAsUser("firebird", [&] {
        ::close(ready[0]);
        ::close(done[1]);
        if (!linkToVictim) std::ofstream(planted) << "a file of the other account";
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return 2;
        if (::write(ready[1], "r", 1) != 1) return 2;
        pollfd wait[] = {{watch, POLLIN, 0}, {done[0], POLLIN, 0}};
        std::set<std::string> own;  // the names its swaps created
        int swaps = 0;
        while (::poll(wait, 2, 60000) > 0 && !wait[1].revents) {
          alignas(inotify_event) char events[4096];
          const ssize_t got = ::read(watch, events, sizeof events);
          for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += sizeof(inotify_event) + event->len;
            const std::string name = event->len ? event->name : "";
            if (!name.starts_with("X.fbk") || name == "X.fbkz" || own.contains(name)) continue;
            const fs::path path = folder / name;
            const fs::path moved = folder / ("moved away " + std::to_string(swaps));
            if (::rename(path.c_str(), moved.c_str()) != 0) continue;
            if ((linkToVictim ? ::symlink(victim.c_str(), path.c_str()) : ::link(planted.c_str(), path.c_str())) != 0)
              return 1;
            own.insert(name);
            ++swaps;
          }
        }
        return swaps > 0 ? 0 : 3;
      });
    });
    pollfd started{ready[0], POLLIN, 0};
    const bool watching = ::poll(&started, 1, 10000) == 1;
    LogRecorder log;

    if (watching) app::PerformRestore(Credentials(), compressed, log.Callback());

    ::close(done[1]);
    other.join();
    for (int end : {ready[0], ready[1], done[0]}) ::close(end);
    ASSERT_TRUE(watching) << "the other account cannot watch the folder: " << swapped;
    EXPECT_EQ(swapped, 0) << "the other account swapped the work file";
    EXPECT_EQ(ReadFile(victim), "a file of the run's user");
    if (!linkToVictim) {
      EXPECT_EQ(ReadFile(planted), "a file of the other account");
    }
    const std::vector<std::string> lines = log.Lines();
    EXPECT_THAT(lines, Contains("Restore failed!"));
    EXPECT_THAT(lines, Not(Contains("Restore complete!")));
    EXPECT_THAT(lines, Not(Contains(StartsWith("gbak:")))) << "the server never read the swapped in file";
    EXPECT_FALSE(fs::exists(folder / "X.fdb"));
  }
}

// The number of rows in the BULK table of a database (AddRandomRows).
std::string BulkRows(const std::string& database) {
  const std::string output = testsupport::RunIsql(testsupport::ConnectStatement(database) +
                                                  "SET HEADING OFF;\nSELECT COUNT(*) FROM BULK;\n");
  const std::size_t digits = output.find_first_of("0123456789");
  return digits == std::string::npos ? output : output.substr(digits, output.find_first_not_of("0123456789", digits) - digits);
}

// Two restores of one backup started at the same moment, as a double click
// starts them, several times: one makes the whole database, the other says
// why it did not restore and removes nothing of the first's.
TEST_F(RestoreRun, TwoRestoresOfOneTargetAtOnceMakeOneWholeDatabase) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);
  const std::string made = Backup("X.gbk", false);
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    const fs::path folder = Repository("twice " + std::to_string(attempt));
    const std::string backup = (folder / "X.gbk").string();
    fs::copy_file(made, backup);
    // The copy lacks the backup's entry for the server's account, which reads it.
    fs::permissions(backup, fs::perms::others_read, fs::perm_options::add);
    LogRecorder logs[2];
    std::latch start(2);
    std::vector<std::thread> restores;
    for (LogRecorder& log : logs)
      restores.emplace_back([&] {
        start.arrive_and_wait();
        app::PerformRestore(Credentials(), backup, log.Callback());
      });
    for (std::thread& restore : restores) restore.join();

    int complete = 0;
    for (const LogRecorder& log : logs) {
      const std::vector<std::string> lines = log.Lines();
      ASSERT_GE(lines.size(), 3u);
      if (lines.back() == "Restore complete!") {
        ++complete;
        continue;
      }
      EXPECT_EQ(lines.back(), "Restore failed!");
      EXPECT_THAT(lines[lines.size() - 2],
                  ::testing::AnyOf(HasSubstr("is already running"), HasSubstr("already exists")))
          << ::testing::PrintToString(lines);
    }
    EXPECT_EQ(complete, 1);
    EXPECT_THAT(FolderEntries(folder), ElementsAre("X.fdb", "X.gbk"));
    EXPECT_EQ(Rows((folder / "X.fdb").string()), OriginalRows());
    EXPECT_EQ(BulkRows((folder / "X.fdb").string()), "250");
  }
}

// A restore started while another restore of the same target runs says so
// at once and changes nothing; the running restore completes.
TEST_F(RestoreRun, ASecondRestoreOfATargetWhileOneRunsSaysSoAndChangesNothing) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  const std::string backup = Backup("X.gbk", false);
  const fs::path folder = fs::path(backup).parent_path();
  LogRecorder first;
  LogRecorder second;
  std::vector<std::string> entriesMeanwhile;
  first.answer = [&](const LogCall& call) {
    if (call.text.starts_with("Restoring from ")) {
      app::PerformRestore(Credentials(), backup, second.Callback());
      entriesMeanwhile = FolderEntries(folder);
    }
    return true;
  };

  app::PerformRestore(Credentials(), backup, first.Callback());

  EXPECT_THAT(second.Lines(), ElementsAre("Restore " + Quoted(backup),
                                          "A restore into " + Quoted((folder / "X.fdb").string()) +
                                              " is already running",
                                          "Restore failed!"));
  EXPECT_THAT(entriesMeanwhile, Not(Contains("X.fdb")));
  EXPECT_EQ(first.Lines().back(), "Restore complete!");
  EXPECT_EQ(Rows((folder / "X.fdb").string()), OriginalRows());
}

// A restore that does not end complete leaves no database, whether or not
// the server can still read it: one whose disk fills up, and one whose
// database refuses the run's attachment afterwards (its ON CONNECT trigger
// refuses client programs), so that the run cannot see it online.
TEST_F(RestoreRun, ARestoreThatDoesNotEndCompleteLeavesNoDatabase) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  AddRandomRows(Database(), 250);  // a backup of about 2 MB, restored about 3.4 MB
  const std::string whole = Backup("whole.gbk", false);
  std::string refusing;
  {
    const testsupport::ClientProgramsRefused refused(Database());
    refusing = Backup("refusing.gbk", false);
  }
  struct Case {
    const char* name;
    std::size_t disk;  // bytes; 0: no disk of its own
    const std::string& backup;
    const char* message;
  } cases[] = {
      {"full disk", 4 * 1024 * 1024, whole, ""},
      {"unreadable afterwards", 0, refusing, "programs are refused here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<testsupport::SmallDisk> disk;
    if (c.disk) disk.emplace(Folder(), c.name, c.disk);
    const fs::path folder = disk ? disk->Path() : fs::path(Repository(c.name));
    const std::string backup = (folder / "X.gbk").string();
    fs::copy_file(c.backup, backup);
    // The copy lacks the backup's entry for the server's account, which reads it.
    fs::permissions(backup, fs::perms::others_read, fs::perm_options::add);
    LogRecorder log;

    app::PerformRestore(Credentials(), backup, log.Callback());

    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Restore failed!");
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr(c.message));
    EXPECT_THAT(FolderEntries(folder), ElementsAre("X.gbk"));
    EXPECT_TRUE(ServerLetGo(folder.string())) << "the server still has the database open";
  }
}

TEST_F(RestoreRun, AnAbortDuringTheServersRestoreLeavesNoDatabaseAndSaysSoLast) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    std::string backup = Backup(compressed ? "X.fbkz" : "X.gbk", compressed);
    fs::path folder = fs::path(backup).parent_path();
    LogRecorder log;
    log.answer = [](const LogCall& call) { return !call.batched; };  // abort at the server's first line

    app::PerformRestore(Credentials(), backup, log.Callback());

    // The server lets nobody attach to a database it restores: the run says
    // that it cannot end the restore early, and why, and waits for the server.
    std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 5u);
    const std::size_t waiting = lines.size() - (compressed ? 4 : 3);
    EXPECT_THAT(lines[waiting - 1], StartsWith("gbak:"));
    EXPECT_EQ(lines[waiting], "Waiting for the server to stop the restore...");
    EXPECT_THAT(lines[waiting + 1],
                StartsWith("The server's restore cannot be stopped, the run waits until the server ends it: "));
    if (compressed) {
      EXPECT_THAT(lines[waiting + 2], StartsWith("Removing temporary file"));
    }
    EXPECT_EQ(lines.back(), "Restore aborted by user!");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("gbak:"); }),
              1) << "no server line after the abort";
    EXPECT_THAT(FolderEntries(folder), ElementsAre(fs::path(backup).filename().string()));
  }
}

TEST_F(RestoreRun, AnAbortDuringDecompressionEndsBeforeTheServerIsAsked) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  std::string backup = Backup("X.fbkz", true);
  fs::path folder = fs::path(backup).parent_path();
  LogRecorder log;
  bool abortPressed = false;
  log.answer = [&](const LogCall& call) {
    if (call.text == "Backup is compressed, decompressing: ") abortPressed = true;
    return !abortPressed;
  };

  app::PerformRestore(Credentials(), backup, log.Callback());

  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 5u);
  const std::string workFile = lines[2].substr(std::string("Decompressed to ").size());
  EXPECT_THAT(workFile, QuotedWorkFile(folder / "X.fbk"));
  EXPECT_THAT(lines, ElementsAre("Restore " + Quoted(backup), "Backup is compressed, decompressing: ",
                                 "Decompressed to " + workFile, "Removing temporary file " + workFile,
                                 "Restore aborted by user!"));
  EXPECT_THAT(FolderEntries(folder), ElementsAre("X.fbkz"));
}

}  // namespace
}  // namespace apptest
