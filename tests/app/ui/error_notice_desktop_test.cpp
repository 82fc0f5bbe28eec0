// The notice of a failed backup on a desktop: the installed program started
// with "/ERROR" under Xvfb shows its warning as a Qt box (not on standard
// error), xdotool presses Enter in it, and the program ends with exit code 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/scheduler/run_program.h"
#include "tests/app/support/installed_program.h"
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

}  // namespace
}  // namespace testsupport
