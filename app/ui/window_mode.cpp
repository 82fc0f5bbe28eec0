#include "app/ui/window_mode.h"

#include <QApplication>
#include <cstdio>

#include "app/ui/display.h"
#include "app/ui/main_window.h"

namespace ui {

void RunMainWindow() {
  QApplication* application = EnsureApplication();
  if (application == nullptr) {
    std::fputs("Vardeck: the main window needs a display; none answers (DISPLAY is unset or unreachable)\n", stderr);
    return;
  }
  TMain Main;
  Main.show();
  application->exec();
}

}  // namespace ui
