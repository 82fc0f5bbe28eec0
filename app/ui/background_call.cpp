#include "app/ui/background_call.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace ui {

void RunInBackground(const std::function<void()>& Work) {
  QEventLoop loop;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      Work();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued: the quit reaches the loop even when the work ends before it runs.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace ui
