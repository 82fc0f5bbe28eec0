#pragma once
// The hourglass while a handler works: shown for the guard's lifetime, and
// the normal cursor back however the handler ends.
#include <QApplication>
#include <QCursor>

namespace ui {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace ui
