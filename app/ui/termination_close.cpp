/*
 * The signal handler does no window work itself: it queues the closing onto the application's
 * event loop, so closeAllWindows and exit run on the application's thread.
 */
#include "app/ui/termination_close.h"

#include <QApplication>
#include <QMetaObject>

#include "platform/termination_signals.h"

namespace ui {

void CloseWindowsOnTerminationSignal() {
  platform::OnTerminationSignal([](int) {
    QMetaObject::invokeMethod(
        qApp,
        [] {
          QApplication::closeAllWindows();
          QCoreApplication::exit();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace ui
