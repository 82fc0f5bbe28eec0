#pragma once
// Answers the next modal window that the code under test opens: arm it
// before the call that opens the window (that call blocks in the window's
// loop). The action receives the window once it is the active modal widget
// other than Previous; it may close it or leave it open.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

inline void AnswerNextModal(std::function<void(QWidget*)> action, QWidget* previous = nullptr) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action), previous] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == previous || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

}  // namespace testsupport
