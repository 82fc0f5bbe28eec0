#include "app/ui/main_window.h"

#include <QShowEvent>
#include <cstdio>

#include "platform/version.h"

namespace ui {

namespace {

// "v<major>.<minor>" of the program's version.
QString GetVersionText() {
  unsigned major = 0, minor = 0;
  std::sscanf(platform::ProgramVersion().c_str(), "%u.%u", &major, &minor);
  return QString("v%1.%2").arg(major).arg(minor);
}

}  // namespace

TMain::TMain(QWidget* parent) : QWidget(parent) {
  setObjectName("Main");
  setWindowTitle("Backup utility");
}

void TMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TMain::FormShow() { setWindowTitle(windowTitle() + " (" + GetVersionText() + ")"); }

}  // namespace ui
