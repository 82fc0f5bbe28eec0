// The main window on real widgets, offscreen.
#include <gtest/gtest.h>

#include "app/ui/main_window.h"

namespace ui {
namespace {

TEST(MainWindowTest, CaptionGainsTheVersionWhenFirstShown) {
  TMain window;
  EXPECT_EQ(window.windowTitle(), "Backup utility");
  window.show();
  EXPECT_EQ(window.windowTitle(), "Backup utility (v1.0)");
  window.hide();
  window.show();
  EXPECT_EQ(window.windowTitle(), "Backup utility (v1.0)");
}

}  // namespace
}  // namespace ui
