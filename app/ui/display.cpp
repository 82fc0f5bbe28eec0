#include "app/ui/display.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <cstdlib>

namespace ui {

bool DisplayPresent() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

QApplication* EnsureApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
  if (!DisplayPresent()) return nullptr;
  // Qt keeps references to the argument count and vector for the
  // application's lifetime. The object lives until the process ends and is
  // never destroyed: destroying it among the static objects at exit would
  // run Qt's clean-up after parts of Qt are gone.
  static int argc = 1;
  static char name[] = "vardeck";
  static char* argv[] = {name, nullptr};
  auto* application = new QApplication(argc, argv);
  QApplication::setApplicationName("Vardeck");
  return application;
}

}  // namespace ui
