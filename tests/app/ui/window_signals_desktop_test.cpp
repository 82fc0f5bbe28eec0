// The windows take SIGTERM as the command line does, also once a run has
// loaded the database client library (which installs handlers of its own):
// under Xvfb, the installed program's main window after a completed "Backup
// now", and the log windows of "/BACKUP" and "/RESTORE" during their runs,
// against the local server, the message box of "/RESTORE" without a task,
// and "/RESTORE" of a named pipe. Each ends within 10 s, by the signal, and
// an interrupted run leaves none of its files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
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
using ::testing::ElementsAre;
using ::testing::IsEmpty;

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

// The state letter of a process ("R", "S", "T", "Z"); empty once it is gone.
std::string ProcessState(pid_t process) {
  const std::string text = testsupport::ReadFile("/proc/" + std::to_string(process) + "/stat");
  const std::size_t name_end = text.rfind(')');
  return name_end == std::string::npos ? "" : text.substr(name_end + 2, 1);
}

// Stops the process and waits until it stands still.
void Hold(pid_t process) {
  ::kill(process, SIGSTOP);
  WaitFor([&] { return ProcessState(process) != "R" && ProcessState(process) != "S"; }, 10s);
}

class WindowSignals : public RunFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::FirebirdServerAnswers());
    app::IniFileName = program_.IniFile().string();
    // About 20 MB: a backup and a restore that take the server a moment.
    AddRandomRows(Database(), 2500);
  }

  // Runs the installed program on the display with arguments; `act` gets
  // its process id and sends SIGTERM. Records whether the program ended
  // within 10 s of the signal, and kills it when it did not.
  testsupport::ProgramResult RunAndTerminate(const std::vector<std::string>& arguments,
                                             const std::function<bool(pid_t)>& act) {
    testsupport::RunOptions options;
    options.environment = {{"DISPLAY", display_.Name()}, {"QT_QPA_PLATFORM", "xcb"}};
    options.while_running = [&](pid_t process) {
      if (!act(process)) {
        ::kill(process, SIGKILL);
        return;
      }
      ended_in_time_ = WaitFor([&] { return ProcessState(process) == "Z" || ProcessState(process).empty(); }, 10s);
      if (!ended_in_time_) ::kill(process, SIGKILL);
    };
    return program_.Run(arguments, options);
  }

  // Waits for a file of the folder whose name matches pattern, holds the
  // program still, and sends it SIGTERM while the file is there: the run
  // that makes the file is under way.
  std::function<bool(pid_t)> TerminateWhenItAppears(const fs::path& folder, const std::string& pattern) {
    return [folder, pattern](pid_t process) {
      const std::regex name(pattern);
      fs::path found;
      const bool appeared = WaitFor(
          [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
              if (std::regex_search(entry.path().filename().string(), name)) found = entry.path();
            return !found.empty();
          },
          60s);
      Hold(process);
      const bool under_way = appeared && fs::exists(found);
      ::kill(process, SIGTERM);
      ::kill(process, SIGCONT);
      EXPECT_TRUE(under_way) << "the run was over before the signal came";
      return true;
    };
  }

  std::vector<std::string> Added(const fs::path& folder, const std::vector<std::string>& before) const {
    std::vector<std::string> added;
    for (const auto& entry : FolderEntries(folder))
      if (std::find(before.begin(), before.end(), entry) == before.end()) added.push_back(entry);
    return added;
  }

  bool ended_in_time_ = false;
  testsupport::XvfbDisplay display_;
  testsupport::InstalledProgram program_{Repository("installed")};
};

// The main window's "Backup now" button, from the window's top left corner.
constexpr int kBackupNowX = 63;
constexpr int kBackupNowY = 516;

TEST_F(WindowSignals, TheMainWindowEndsBySigtermAfterACompletedBackup) {
  const std::string repository = Repository("repository");
  app::TBackupTaskSettings task = Task("window", repository);
  task.DoArchive = true;
  SaveTask(task);

  const testsupport::ProgramResult result = RunAndTerminate({}, [&](pid_t process) {
    std::string window;
    if (!WaitFor(
            [&] {
              window = platform::RunProgram({"env", "DISPLAY=" + display_.Name(), "xdotool", "search",
                                             "--onlyvisible", "--name", "^Backup utility"})
                           .output;
              return !window.empty();
            },
            60s)) {
      ADD_FAILURE() << "no main window";
      return false;
    }
    window = window.substr(0, window.find('\n'));
    platform::RunProgram({"env", "DISPLAY=" + display_.Name(), "xdotool", "mousemove", "--window", window,
                          std::to_string(kBackupNowX), std::to_string(kBackupNowY), "click", "1"});
    // Complete: compressed, and its summary in the backup log.
    if (!WaitFor([&] { return testsupport::ReadFile(fs::path(repository) / "vardeck.log").find("complete") !=
                              std::string::npos; },
                 60s)) {
      ADD_FAILURE() << "the backup did not run";
      return false;
    }
    std::this_thread::sleep_for(1s);
    ::kill(process, SIGTERM);
    return true;
  });

  EXPECT_TRUE(ended_in_time_) << "still running 10 s after SIGTERM";
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
}

TEST_F(WindowSignals, TheFileVerbsEndBySigtermDuringTheirRunsAndLeaveNothing) {
  SaveTask(Task("lender", Repository("lender")));
  const std::vector<std::string> before_backup = FolderEntries(Folder());

  testsupport::ProgramResult result =
      RunAndTerminate({"/BACKUP", Database()}, TerminateWhenItAppears(Folder(), R"(_sales\.backing-up$)"));
  EXPECT_TRUE(ended_in_time_) << "/BACKUP still running 10 s after SIGTERM";
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  EXPECT_THAT(Added(Folder(), before_backup), IsEmpty()) << "no backup, no compression's file, no log";

  // A backup of its own to restore.
  const std::string backups = Repository("backups");
  app::PerformBackup(Task("source", backups), false, {});
  const std::vector<std::string> made = FolderEntries(backups);
  auto backup = std::find_if(made.begin(), made.end(), [](const std::string& name) { return name.ends_with(".gbk"); });
  ASSERT_NE(backup, made.end());
  const std::vector<std::string> before_restore = FolderEntries(backups);

  ended_in_time_ = false;
  result = RunAndTerminate({"/RESTORE", (fs::path(backups) / *backup).string()},
                           TerminateWhenItAppears(backups, R"(\.fdb\.restoring-)"));
  EXPECT_TRUE(ended_in_time_) << "/RESTORE still running 10 s after SIGTERM";
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  EXPECT_THAT(Added(backups, before_restore), IsEmpty()) << "no restored database";
}

// The message box that "/RESTORE" shows when no task lends the server and
// credentials ends by the signal too.
TEST_F(WindowSignals, TheRestoresBoxWithoutATaskEndsBySigterm) {
  const fs::path backup = Folder() / "lonely.gbk";
  testsupport::WriteFile(backup, "not a real backup");

  const testsupport::ProgramResult result = RunAndTerminate({"/RESTORE", backup.string()}, [&](pid_t process) {
    if (!WaitFor(
            [&] {
              return !platform::RunProgram({"env", "DISPLAY=" + display_.Name(), "xdotool", "search", "--onlyvisible",
                                            "--name", "^Vardeck$"})
                          .output.empty();
            },
            60s)) {
      ADD_FAILURE() << "no message box";
      return false;
    }
    ::kill(process, SIGTERM);
    return true;
  });

  EXPECT_TRUE(ended_in_time_) << "the box still stood 10 s after SIGTERM";
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
}

// "/RESTORE" of a named pipe under a backup's name, plain or compressed,
// fails at once rather than waiting for a writer of the pipe: its log window
// takes SIGTERM a second after it appeared, the run long over. A run still
// waiting would keep the program from ending.
TEST_F(WindowSignals, ARestoreOfANamedPipeEndsBySigtermAtOnce) {
  SaveTask(Task("lender", Repository("lender")));
  for (const char* name : {"pipe.gbk", "pipe.fbkz"}) {
    SCOPED_TRACE(name);
    const fs::path backup = fs::path(Repository(name)) / name;
    ASSERT_EQ(::mkfifo(backup.c_str(), 0644), 0);

    ended_in_time_ = false;
    const testsupport::ProgramResult result = RunAndTerminate({"/RESTORE", backup.string()}, [&](pid_t process) {
      if (!WaitFor(
              [&] {
                return !platform::RunProgram({"env", "DISPLAY=" + display_.Name(), "xdotool", "search",
                                              "--onlyvisible", "--name", "^Log - "})
                            .output.empty();
              },
              60s)) {
        ADD_FAILURE() << "no log window";
        return false;
      }
      std::this_thread::sleep_for(1s);
      ::kill(process, SIGTERM);
      return true;
    });

    EXPECT_TRUE(ended_in_time_) << "/RESTORE still running 10 s after SIGTERM";
    EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
    EXPECT_THAT(FolderEntries(backup.parent_path()), ElementsAre(name));
  }
}

}  // namespace
}  // namespace apptest
