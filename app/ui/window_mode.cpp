/*
 * Creates the application, installs the window presenters and the close on termination signals,
 * makes message boxes children of the main window, then blocks in the event loop.
 */
#include "app/ui/window_mode.h"

#include <QApplication>
#include <cstdio>

#include "app/ui/display.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_presenters.h"
#include "app/ui/termination_close.h"
#include "app/ui/window_presenters.h"

namespace ui {

void RunMainWindow() {
  if (EnsureApplication() == nullptr) {
    std::fputs("Vardeck: the main window needs a display; none answers (DISPLAY is unset or unreachable)\n", stderr);
    return;
  }
  InstallWindowPresenters();
  CloseWindowsOnTerminationSignal();
  TMain Main;
  // From here on, boxes are parented to the main window and open above it.
  SetMessageBoxOwner(&Main);
  Main.show();
  QApplication::exec();
}

}  // namespace ui
