// The dispatcher's error handler: an error of a command ends as one message
// box with the error icon, and nothing leaves the dispatch. The copy
// restarted with "/elevated" appended carries out the command as typed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/cli/command_dispatch.h"
#include "app/cli/command_line.h"
#include "app/common/app_globals.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "platform/message_box.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scratch_folder.h"

namespace apptest {
namespace {

TEST(ProcessCommandLine, ShowsACommandsErrorCaptionedVardeckWithTheErrorIcon) {
  testsupport::ScratchFolder scratch;
  // The settings file named here does not exist, so no task called Nightly can be found.
  app::IniFileName = (scratch.Path() / "vardeck.ini").string();
  app::SetCommandLine({"vardeck", "/MAILPASSWORD", "Nightly", "secret"});

  std::vector<testsupport::ShownBox> boxes;
  {
    // The boxes are copied out inside this scope, before the recorder goes away.
    testsupport::MessageBoxRecorder recorder;
    EXPECT_NO_THROW(app::ProcessCommandLine());
    boxes = recorder.boxes;
  }

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Vardeck");
  EXPECT_EQ(boxes[0].text, "Cannot store the mail password of backup task \"Nightly\": the settings file \"" +
                               app::IniFileName + "\" has no such task.");
  EXPECT_EQ(boxes[0].flags, platform::MB_ICONERROR);
}

TEST(ProcessCommandLine, TheAppendedElevationSwitchIsNoArgumentOfTheCommand) {
  testsupport::ScratchFolder scratch;
  app::IniFileName = (scratch.Path() / "vardeck.ini").string();
  // Every case starts with Nightly's mail password set to "old". An empty result shows the switch
  // was not taken as the password. "new" shows the switch was dropped after the password. "old"
  // shows the dash form, with no task name, stored nothing.
  struct Case {
    std::vector<std::string> arguments;
    const char* stored;  // Nightly's mail password afterwards
  } cases[] = {
      {{"vardeck", "/MAILPASSWORD", "Nightly", "/elevated"}, ""},
      {{"vardeck", "/MAILPASSWORD", "Nightly", "new", "/ELEVATED"}, "new"},
      {{"vardeck", "/MAILPASSWORD", "-elevated"}, "old"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    // Rewritten for each case, so every case starts from the same stored password.
    std::ofstream(app::IniFileName) << "[Nightly]\nMailPass=" << app::EncryptPassword("old") << "\n";
    app::SetCommandLine(c.arguments);

    app::ProcessCommandLine();

    EXPECT_EQ(app::DecryptPassword(app::ReadIniString("Nightly", "MailPass")), c.stored);
    // Neither spelling of the switch may become a task section of its own.
    EXPECT_FALSE(app::IniSectionExists("/elevated") || app::IniSectionExists("-elevated"));
  }
}

}  // namespace
}  // namespace apptest
