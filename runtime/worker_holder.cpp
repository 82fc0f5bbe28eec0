#include "runtime/worker_holder.h"

namespace runtime {

void TWorkerHolder::SetEvent() {
  {
    std::lock_guard guard(lock_);
    event_set_ = true;
  }
  signal_.notify_all();
}

bool TWorkerHolder::WaitForEvent(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  const bool set = signal_.wait_for(guard, timeout, [this] { return event_set_; });
  event_set_ = false;
  return set;
}

void SignalWorkerThread(TWorkerHolder& holder) { holder.SetEvent(); }

}  // namespace runtime
