#include "app/ui/qt_presenters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "app/ui/display.h"
#include "app/ui/termination_close.h"
#include "platform/message_box.h"

namespace ui {

namespace {

// Read and written on the application's thread only.
QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}

QMessageBox::Icon IconOf(uint32_t flags) {
  switch (flags & 0xF0) {
    case platform::MB_ICONERROR:
      return QMessageBox::Critical;
    case platform::MB_ICONQUESTION:
      return QMessageBox::Question;
    case platform::MB_ICONWARNING:
      return QMessageBox::Warning;
    case platform::MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons ButtonsOf(uint32_t flags) {
  switch (flags & 0x0F) {
    case platform::MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

// The answer of a box closed without one of its buttons: the button that
// changes nothing, as the console form answers.
int UnansweredId(uint32_t flags) {
  switch (flags & 0x0F) {
    case platform::MB_OKCANCEL:
    case platform::MB_YESNOCANCEL:
      return platform::IDCANCEL;
    case platform::MB_YESNO:
      return platform::IDNO;
    default:
      return platform::IDOK;
  }
}

QString BoxText(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

int ShowBox(const std::string& caption, const std::string& text, uint32_t flags) {
  QMessageBox box(IconOf(flags), BoxText(caption), BoxText(text), ButtonsOf(flags), Owner().data());
  if (flags & platform::MB_SERVICE_NOTIFICATION) {
    // The notice of a failed backup, shown by a process of its own: it comes
    // to the front when it opens and stays above the program's other windows,
    // also when the window it covers becomes active again.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QTimer::singleShot(0, &box, [&box] {
      box.raise();
      box.activateWindow();
    });
  }
  switch (box.exec()) {
    case QMessageBox::Ok:
      return platform::IDOK;
    case QMessageBox::Cancel:
      return platform::IDCANCEL;
    case QMessageBox::Yes:
      return platform::IDYES;
    case QMessageBox::No:
      return platform::IDNO;
    default:
      return UnansweredId(flags);
  }
}

bool OnApplicationThread() { return QThread::currentThread() == qApp->thread(); }

int PresentBox(const std::string& caption, const std::string& text, uint32_t flags) {
  // Command mode makes the application object for its first box.
  if (qApp == nullptr && EnsureApplication() == nullptr) return platform::ConsoleMessageBox(caption, text, flags);
  // A box ends on a termination signal that the process takes, as its windows do.
  CloseWindowsOnTerminationSignal();
  if (OnApplicationThread()) return ShowBox(caption, text, flags);
  int answer = UnansweredId(flags);
  QMetaObject::invokeMethod(
      qApp, [&] { answer = ShowBox(caption, text, flags); }, Qt::BlockingQueuedConnection);
  return answer;
}

void Beep() {
  if (qApp == nullptr && EnsureApplication() == nullptr) return platform::ConsoleBeep();
  if (OnApplicationThread())
    QApplication::beep();
  else
    QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

}  // namespace

void InstallQtPresenters(QWidget* owner) {
  SetMessageBoxOwner(owner);
  platform::SetMessageBoxPresenter(PresentBox);
  platform::SetBeepPresenter(Beep);
}

void SetMessageBoxOwner(QWidget* owner) { Owner() = owner; }

void RemoveQtPresenters() {
  platform::SetMessageBoxPresenter({});
  platform::SetBeepPresenter({});
  Owner() = nullptr;
}

}  // namespace ui
