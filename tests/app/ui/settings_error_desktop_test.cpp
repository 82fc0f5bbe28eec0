// The installed program started from a desktop (Xvfb) by a user who may
// write neither its settings file nor its folder, with no way to elevate (no
// pkexec): it says why on standard error, shows the same in a
// message box, and ends with exit code 0 once the box is closed. The box,
// grabbed from the screen, is the one the program's own presenter draws for
// the expected text, pixel for pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/scheduler/run_program.h"
#include "tests/app/support/installed_program.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/xvfb_display.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

class SettingsErrorDesktop : public ::testing::Test {
 protected:
  // The environment of a desktop session on the test's display, without
  // pkexec on the PATH.
  std::vector<std::string> Session() const {
    return {"DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb", "PATH=" + (scratch_.Path() / "empty").string()};
  }

  std::string Xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display_.Name(), "xdotool"});
    return platform::RunProgram(arguments).output;
  }

  // The visible window captioned "Vardeck", once it shows and has been
  // drawn; empty when `ended` holds first or a minute passes.
  std::string Box(const std::function<bool()>& ended) const {
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end && !ended();) {
      const std::string found = Xdotool({"search", "--onlyvisible", "--name", "^Vardeck$"});
      if (!found.empty()) {
        std::this_thread::sleep_for(1s);
        return found.substr(0, found.find('\n'));
      }
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  // The screen as a PNG file's bytes.
  std::string Screen(const std::string& name) const {
    const fs::path file = scratch_.Path() / (name + ".png");
    const platform::ProgramResult grab =
        platform::RunProgram({"env", "DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb", VARDECK_SCREEN_GRAB,
                              file.string()});
    EXPECT_EQ(grab.exit_status, 0) << grab.errors;
    return ReadFile(file);
  }

  void PressEnter(const std::string& window) const { Xdotool({"windowfocus", "--sync", window, "key", "Return"}); }

  ScratchFolder scratch_;
  XvfbDisplay display_;
};

TEST_F(SettingsErrorDesktop, ASettingsFileThatCannotBeWrittenIsShownInAMessageBox) {
  const fs::path folder = scratch_.Path() / "installed copy";
  fs::create_directory(folder);
  fs::create_directory(scratch_.Path() / "empty");
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const InstalledProgram program(folder);
  WriteFile(program.IniFile(), "[Nightly]\nDB=/data/sales.fdb\n");
  const std::string reason = "Unable to write to " + program.IniFile().string() + ": Permission denied";
  const std::string elevation =
      "annot start " + program.Program().string() + " with administrator rights: pkexec is not installed";

  RunOptions options;
  options.user = kNobody;
  for (const std::string& variable : Session())
    options.environment[variable.substr(0, variable.find('='))] = variable.substr(variable.find('=') + 1);
  std::future<ProgramResult> started = std::async(std::launch::async, [&] { return program.Run({}, options); });
  const auto ended = [&] { return started.wait_for(0s) == std::future_status::ready; };
  const std::string box = Box(ended);
  ASSERT_NE(box, "") << "no box \"Vardeck\" on the display; standard error: " << (ended() ? started.get().err : "");
  const std::string shown = Screen("program");
  PressEnter(box);
  ASSERT_EQ(started.wait_for(60s), std::future_status::ready) << "the program did not end after Enter";
  const ProgramResult result = started.get();
  EXPECT_EQ(result.exit_code, 0);
  // (Qt may add a warning of its own after the lines.)
  const std::string terminal = "Vardeck: " + reason + "\nVardeck: c" + elevation + "\n";
  EXPECT_TRUE(result.err.starts_with(terminal)) << result.err;

  // The program's presenter draws the expected text, as the same user on the
  // same display.
  std::vector<std::string> reference = {"runuser", "-u", "nobody", "--", "env"};
  for (const std::string& variable : Session()) reference.push_back(variable);
  reference.insert(reference.end(), {VARDECK_MESSAGE_BOX_SHOW, reason + "\r\nC" + elevation,
                                     std::to_string(platform::MB_ICONERROR)});
  ChildProcess drawn(reference);
  const std::string expected_box = Box([] { return false; });
  ASSERT_NE(expected_box, "") << "the reference box did not show";
  const std::string expected = Screen("expected");
  PressEnter(expected_box);
  EXPECT_EQ(WEXITSTATUS(drawn.Wait()), 0);
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(shown == expected) << "the box does not show the expected text";
}

}  // namespace
}  // namespace testsupport
