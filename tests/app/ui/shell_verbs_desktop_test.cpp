// The file verbs as the desktop starts them: under Xvfb, the installed
// program registered into a scratch data folder, "gio launch" of its desktop
// entry for a real database or backup on the local server, xdotool pressing
// Enter in the log window once the run has ended. Screenshots of the windows
// are saved for a person to look at. The window's button cannot be read
// from outside the process, so the run's end is taken from its files (the
// in-process window tests read the button and the memo themselves).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/common/app_globals.h"
#include "app/runs/backup_run.h"
#include "platform/scheduler/run_program.h"
#include "tests/app/runs/backup_run_fixture.h"
#include "tests/app/support/installed_program.h"
#include "tests/support/firebird_server.h"
#include "tests/support/xvfb_display.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::RunProgram;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// A process whose program file is Program, other than Known; 0 when none runs.
pid_t FindProcess(const fs::path& program, const std::vector<pid_t>& known) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
    const pid_t pid = std::stoi(entry.path().filename());
    if (std::find(known.begin(), known.end(), pid) == known.end()) return pid;
  }
  return 0;
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 120s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

class ShellVerbsDesktop : public RunFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    // Programs that gio starts and leaves become ours, so that we learn their exit codes.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    app::IniFileName = program_.IniFile().string();
    SaveTask(Task("lender", Repository("lender")));
    testsupport::RunOptions options;
    options.environment["XDG_DATA_HOME"] = data_.string();
    ASSERT_EQ(program_.Run({"/EXPLORER", "REG"}, options).err, "");
    fs::create_directories(VARDECK_SCREENSHOTS);
  }

  // "gio launch" of our desktop entry for File, as a file manager would. The
  // program's standard error (its message boxes without a window) goes to a
  // file that a failure shows.
  pid_t Launch(const std::string& entry, const std::string& file, const std::vector<pid_t>& running = {}) {
    errors_ = (data_ / ("launch" + std::to_string(++launches_) + ".err")).string();
    const std::string& errors = errors_;
    const platform::ProgramResult launch = RunProgram(
        {"sh", "-c", "exec \"$@\" 2>\"$0\"", errors, "env", "DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb",
         "XDG_DATA_HOME=" + data_.string(), "gio", "launch", (data_ / "applications" / entry).string(), file});
    EXPECT_EQ(launch.exit_status, 0) << testsupport::ReadFile(errors);
    pid_t pid = 0;
    EXPECT_TRUE(WaitFor([&] { return (pid = FindProcess(program_.Program(), running)) != 0; }))
        << "the program does not run; its standard error: " << testsupport::ReadFile(errors);
    return pid;
  }

  // Log windows on the display.
  std::vector<std::string> LogWindows() const {
    std::istringstream ids(
        RunProgram({"env", "DISPLAY=" + display_.Name(), "xdotool", "search", "--onlyvisible", "--name", "^Log - "})
            .output);
    std::vector<std::string> windows;
    for (std::string id; std::getline(ids, id);) windows.push_back(id);
    return windows;
  }

  void Screenshot(const std::string& name) const {
    const platform::ProgramResult grab = RunProgram(
        {"env", "DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb", VARDECK_SCREEN_GRAB,
         std::string(VARDECK_SCREENSHOTS) + "/" + name + ".png"});
    ASSERT_EQ(grab.exit_status, 0) << grab.errors;
    EXPECT_GT(std::stoi(grab.output), 2) << "the screen is blank";
  }

  // Once Done holds (the run's work is complete) and the worker has had
  // time to end, so that the button says "Close": presses Enter in Window
  // until the program ends, and returns its exit code.
  int CloseWhenDone(pid_t pid, const std::string& window, const std::function<bool()>& done,
                    const std::string& screenshot) {
    EXPECT_TRUE(WaitFor(done)) << "the run did not end";
    std::this_thread::sleep_for(1s);
    if (!screenshot.empty()) Screenshot(screenshot);
    int status = 0;
    const bool ended = WaitFor([&] {
      PressEnter(window);
      return WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 1s);
    });
    EXPECT_TRUE(ended) << "the log window did not close";
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void PressEnter(const std::string& window) const {
    RunProgram({"env", "DISPLAY=" + display_.Name(), "xdotool", "windowfocus", "--sync", window, "key", "Return"});
  }

  // Launches the verb for File and closes its window when Done holds.
  int RunVerb(const std::string& entry, const std::string& file, const std::function<bool()>& done,
              const std::string& screenshot) {
    const pid_t pid = Launch(entry, file);
    if (pid == 0) return -1;
    std::vector<std::string> windows;
    EXPECT_TRUE(WaitFor([&] { return (windows = LogWindows()).size() == 1; }))
        << "no log window; the program's standard error: " << testsupport::ReadFile(errors_);
    if (windows.empty()) return -1;
    return CloseWhenDone(pid, windows[0], done, screenshot);
  }

  // True when the folder holds a file of the extension.
  bool Holds(const std::string& extension) const {
    for (const auto& entry : FolderEntries(Folder()))
      if (fs::path(entry).extension() == extension) return true;
    return false;
  }

  // True when the folder holds a restore's work file.
  static bool HoldsWorkFile(const fs::path& folder) {
    for (const auto& entry : FolderEntries(folder))
      if (entry.find(".restoring-") != std::string::npos) return true;
    return false;
  }

  // A restore into Database has ended when no work file of it is left and
  // the server no longer has the database open. Asked without attaching to
  // that database: an attachment while the server brings it online makes
  // the server's restore fail.
  static bool RestoreEnded(const fs::path& folder, const fs::path& database) {
    return !HoldsWorkFile(folder) && fs::exists(database) &&
           testsupport::DatabasesInUse().find(database.string()) == std::string::npos;
  }

  // A backup is complete when it is compressed and its plain form is gone.
  bool BackupsComplete(size_t count) const {
    size_t compressed = 0;
    for (const auto& entry : FolderEntries(Folder())) compressed += entry.ends_with(".fbkz");
    return compressed == count && !Holds(".gbk");
  }

  std::vector<std::string> Added(const std::vector<std::string>& before) const {
    std::vector<std::string> added;
    for (const auto& entry : FolderEntries(Folder()))
      if (std::find(before.begin(), before.end(), entry) == before.end()) added.push_back(entry);
    return added;
  }

  int launches_ = 0;
  std::string errors_;  // the last launched program's standard error
  testsupport::XvfbDisplay display_;
  testsupport::InstalledProgram program_{Repository("installed")};
  fs::path data_ = Repository("data");
};

TEST_F(ShellVerbsDesktop, BackupAndRestoreFromTheDesktopEntries) {
  const auto before = FolderEntries(Folder());
  EXPECT_EQ(RunVerb("vardeck-backup.desktop", Database(), [&] { return BackupsComplete(1); }, "backup_this_database"),
            0);
  const auto added = Added(before);
  ASSERT_THAT(added, ElementsAre(MatchesRegex("[0-9.]+_[0-9]{4}_sales\\.fbkz"))) << "no .gbk, no backup log";

  const std::string backup = (Folder() / added[0]).string();
  const std::string restored = fs::path(backup).replace_extension(".fdb").string();
  EXPECT_EQ(RunVerb("vardeck-restore.desktop", backup, [&] { return RestoreEnded(Folder(), restored); },
                    "restore_this_backup"),
            0);
  EXPECT_EQ(Rows(restored), OriginalRows());

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunVerb("vardeck-restore.desktop", backup,
                    [&] { return std::chrono::steady_clock::now() - start > 3s; }, "restore_refused"),
            0);
  EXPECT_EQ(Rows(restored), OriginalRows());
  EXPECT_THAT(Added(before), ElementsAre(added[0], fs::path(restored).filename().string()));
}

// A backup cut short restores to nothing: the window says "Restore failed!"
// (see the screenshots) and no database is left. A compressed backup cut in
// half fails its decompression; a plain one cut a few bytes short of its
// data is restored by the server without an error, into a database that
// stays shut down.
TEST_F(ShellVerbsDesktop, ACutShortBackupRestoresToNoDatabase) {
  const auto before = FolderEntries(Folder());
  EXPECT_EQ(RunVerb("vardeck-backup.desktop", Database(), [&] { return BackupsComplete(1); }, ""), 0);
  const auto added = Added(before);
  ASSERT_EQ(added.size(), 1u);
  const std::string compressed = ReadFile(Folder() / added[0]);
  const std::string plainFolder = Repository("plain");
  app::PerformBackup(Task("plain", plainFolder), false, {});
  const auto plainBackups = FolderEntries(plainFolder);
  ASSERT_EQ(plainBackups.size(), 2u) << "the backup and its log";
  const std::string plain = ReadFile(fs::path(plainFolder) / plainBackups[0]);
  struct Case {
    const char* name;
    std::string content;
    const char* screenshot;
  } cases[] = {
      {"cut.fbkz", compressed.substr(0, compressed.size() / 2), "restore_cut_short"},
      {"cut.gbk", plain.substr(0, BackupDataEnd(plain) - 3), "restore_plain_cut_short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path cut = Folder() / c.name;
    testsupport::WriteFile(cut, c.content);
    const fs::path restored = fs::path(cut).replace_extension(".fdb");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunVerb("vardeck-restore.desktop", cut.string(),
                      [&] {
                        return !HoldsWorkFile(Folder()) && !fs::exists(restored) &&
                               std::chrono::steady_clock::now() - start > 3s;
                      },
                      c.screenshot),
              0);
    EXPECT_FALSE(fs::exists(restored));
    EXPECT_FALSE(HoldsWorkFile(Folder()));
  }
}

// "/RESTORE" killed while it decompresses leaves no file that looks like a
// backup, only its work file under its own name, which the next "/RESTORE"
// of the backup removes before it restores the backup whole.
TEST_F(ShellVerbsDesktop, ARestoreKilledWhileDecompressingLeavesNothingLikeABackup) {
  // About 20 MB: a decompression that takes the program a moment.
  AddRandomRows(Database(), 2500);
  app::TBackupTaskSettings task = Task("source", Repository("source"));
  task.DoArchive = true;
  app::PerformBackup(task, false, {});
  const auto made = FolderEntries(task.Location);
  ASSERT_EQ(made.size(), 2u) << "the backup and its log";
  const fs::path folder = Repository("restores");
  const fs::path backup = folder / "X.fbkz";
  fs::copy_file(fs::path(task.Location) / made[0], backup);

  const pid_t pid = Launch("vardeck-restore.desktop", backup.string());
  ASSERT_NE(pid, 0);
  const std::regex workFile(R"(^X\.fbk($|\.))");
  const auto decompressing = [&] {
    for (const auto& entry : FolderEntries(folder))
      if (std::regex_search(entry, workFile)) return true;
    return false;
  };
  const bool appeared = WaitFor(decompressing, 60s);
  ::kill(pid, SIGSTOP);
  const bool caught = appeared && decompressing() && !fs::exists(folder / "X.fdb");
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(caught) << "the restore was not decompressing when it was killed";
  for (const auto& entry : FolderEntries(folder)) {
    if (entry == "X.fbkz") continue;
    std::string extension = fs::path(entry).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    EXPECT_THAT(extension, ::testing::Not(::testing::AnyOf(".fbk", ".gbk", ".fbkz", ".zlib")))
        << entry << " looks like a backup";
  }

  EXPECT_EQ(RunVerb("vardeck-restore.desktop", backup.string(),
                    [&] {
                      try {
                        return !decompressing() && Rows((folder / "X.fdb").string()) == OriginalRows();
                      } catch (const std::exception&) {
                        return false;  // not there yet, or still being restored
                      }
                    },
                    ""),
            0);
  EXPECT_THAT(FolderEntries(folder), ElementsAre("X.fbkz", "X.fdb")) << "the leftover is gone";
}

TEST_F(ShellVerbsDesktop, TwoBackupsOfDifferentDatabasesAtOnceBothComplete) {
  const std::string other = (Folder() / "other.fdb").string();
  testsupport::RunIsql(testsupport::CreateDatabaseStatement(other));
  const auto before = FolderEntries(Folder());

  const pid_t first = Launch("vardeck-backup.desktop", Database());
  const pid_t second = Launch("vardeck-backup.desktop", other, {first});
  ASSERT_NE(second, 0);
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitFor([&] { return (windows = LogWindows()).size() == 2; })) << "two log windows";
  // Either window may belong to either process: close both once both runs have ended.
  EXPECT_TRUE(WaitFor([&] { return BackupsComplete(2); }));
  std::this_thread::sleep_for(1s);
  Screenshot("two_backups");
  for (const auto& window : windows) PressEnter(window);
  for (pid_t pid : {first, second}) {
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_THAT(Added(before), ::testing::UnorderedElementsAre(MatchesRegex(".*_sales\\.fbkz"),
                                                             MatchesRegex(".*_other\\.fbkz")));
}

}  // namespace
}  // namespace apptest
