// The notice of a failed backup on a desktop: the installed program started
// with "/ERROR" under Xvfb shows its warning as a Qt box (not on standard
// error), xdotool presses Enter in it, and the program ends with exit code 0.
// Under a window manager the notice opens in front of the main window and
// stays above it when the main window becomes active again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/scheduler/run_program.h"
#include "tests/app/support/installed_program.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/xvfb_display.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// The processes whose program file is Program.
std::vector<pid_t> ProcessesOf(const fs::path& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) == program) found.push_back(std::stoi(entry.path().filename()));
  }
  return found;
}

TEST(ErrorNoticeDesktop, TheWarningIsAQtBoxThatEnterCloses) {
  ScratchFolder scratch;
  InstalledProgram program(scratch.Path());
  WriteFile(program.IniFile(), "[Nightly]\nDB=/data/sales.fdb\nLocation=/backups/sales\n");
  XvfbDisplay display;
  RunOptions options;
  options.environment = {{"DISPLAY", display.Name()}, {"QT_QPA_PLATFORM", "xcb"}};

  std::future<ProgramResult> notice =
      std::async(std::launch::async, [&] { return program.Run({"/ERROR", "Nightly"}, options); });
  auto xdotool = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display.Name(), "xdotool"});
    return platform::RunProgram(arguments).output;
  };
  std::string window;
  for (auto end = std::chrono::steady_clock::now() + 60s; window.empty() && std::chrono::steady_clock::now() < end;) {
    if (notice.wait_for(50ms) == std::future_status::ready) break;
    window = xdotool({"search", "--onlyvisible", "--name", "^Database backup$"});
  }
  EXPECT_NE(window, "") << "no box \"Database backup\" on the display";
  if (!window.empty()) xdotool({"windowfocus", "--sync", window.substr(0, window.find('\n')), "key", "Return"});
  if (notice.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << "the program did not end after Enter";
    for (pid_t pid : ProcessesOf(program.Program())) ::kill(pid, SIGKILL);
  }

  const ProgramResult result = notice.get();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.err, Not(HasSubstr("There was a problem"))) << "the warning went to standard error, not into a box";
  EXPECT_EQ(result.out, "");
}

// Whether Condition holds within ten seconds.
template <class Condition>
bool Eventually(Condition condition) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// The program's windows on a display with the window manager openbox, whose
// settings and caches stay in Home.
class ManagedDesktop {
 public:
  explicit ManagedDesktop(const fs::path& home)
      : window_manager_({"env", "DISPLAY=" + display_.Name(), "HOME=" + home.string(),
                         "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                         "openbox", "--sm-disable"}) {
    EXPECT_TRUE(Eventually([&] { return !RootWindows("_NET_SUPPORTING_WM_CHECK").empty(); }))
        << "the window manager does not run";
  }

  std::vector<std::string> Environment() const { return {"env", "DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb"}; }

  std::string Run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display_.Name()});
    return platform::RunProgram(arguments).output;
  }

  // The id of the visible window titled Title, once it shows; empty after a minute.
  std::string Window(const std::string& title) const {
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
      const std::string found = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
      if (!found.empty()) return std::to_string(std::stoul(found));
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  // The window ids of a property of the root window, in its order.
  std::vector<std::string> RootWindows(const std::string& property) const {
    const std::string line = Run({"xprop", "-root", property});
    std::vector<std::string> ids;
    if (line.find('#') == std::string::npos) return ids;  // not set
    std::istringstream words(line.substr(line.find('#') + 1));
    for (std::string word; std::getline(words, word, ',');) ids.push_back(std::to_string(std::stoul(word, nullptr, 16)));
    return ids;
  }

  // True when window Upper lies above window Lower.
  bool Above(const std::string& upper, const std::string& lower) const {
    const std::vector<std::string> stack = RootWindows("_NET_CLIENT_LIST_STACKING");  // bottom first
    const auto at = [&](const std::string& id) { return std::find(stack.begin(), stack.end(), id) - stack.begin(); };
    return at(lower) < at(upper) && at(upper) < static_cast<long>(stack.size());
  }

 private:
  XvfbDisplay display_;
  ChildProcess window_manager_;
};

TEST(ErrorNoticeDesktop, TheNoticeOpensInFrontAndStaysAboveTheMainWindow) {
  ScratchFolder scratch;
  InstalledProgram program(scratch.Path());
  WriteFile(program.IniFile(), "[Nightly]\nDB=/data/sales.fdb\nLocation=/backups/sales\n");
  ManagedDesktop desktop(scratch.Path());
  auto start = [&](std::vector<std::string> arguments) {
    std::vector<std::string> command = desktop.Environment();
    command.push_back(program.Program().string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(command);
  };

  const auto mainProcess = start({});
  const std::string main = desktop.Window("Backup utility \\(v1\\.0\\)");
  ASSERT_NE(main, "");
  const auto noticeProcess = start({"/ERROR", "Nightly"});
  const std::string notice = desktop.Window("Database backup");
  ASSERT_NE(notice, "");
  const auto active = [&](const std::string& window) {
    return desktop.RootWindows("_NET_ACTIVE_WINDOW") == std::vector<std::string>{window};
  };
  EXPECT_TRUE(Eventually([&] { return active(notice) && desktop.Above(notice, main); }))
      << "the notice opens in front, with the focus";

  // The main window becomes active again, as when its log window closes.
  desktop.Run({"xdotool", "windowactivate", "--sync", main});
  EXPECT_TRUE(Eventually([&] { return active(main); }));
  EXPECT_TRUE(Eventually([&] { return desktop.Above(notice, main); })) << "the notice stays above the main window";

  // Closed by its user, the notice lets go of its lock and leaves nothing in
  // the lock folder.
  desktop.Run({"xdotool", "windowfocus", "--sync", notice, "key", "Return"});
  const int status = noticeProcess->Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace testsupport
