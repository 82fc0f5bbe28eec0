// The dispatcher's error handler: an error of a command ends as one message
// box with the error icon, and nothing leaves the dispatch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/app_globals.h"
#include "app/command_dispatch.h"
#include "app/command_line.h"
#include "platform/message_box.h"
#include "tests/support/scratch_folder.h"

namespace app {
namespace {

struct ShownBox {
  std::string caption;
  std::string text;
  uint32_t flags;
};

TEST(ProcessCommandLine, ShowsACommandsErrorCaptionedVardeckWithTheErrorIcon) {
  testsupport::ScratchFolder scratch;
  std::ofstream(scratch.Path() / "file") << "not a folder";
  IniFileName = (scratch.Path() / "file" / "vardeck.ini").string();
  SetCommandLine({"vardeck", "/MAILPASSWORD", "Nightly", "secret"});

  std::vector<ShownBox> boxes;
  platform::SetMessageBoxPresenter([&](const std::string& caption, const std::string& text,
                                       uint32_t flags) {
    boxes.push_back({caption, text, flags});
    return platform::IDOK;
  });
  EXPECT_NO_THROW(ProcessCommandLine());
  platform::SetMessageBoxPresenter({});

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Vardeck");
  EXPECT_EQ(boxes[0].text, "Unable to write to " + IniFileName);
  EXPECT_EQ(boxes[0].flags, platform::MB_ICONERROR);
}

}  // namespace
}  // namespace app
