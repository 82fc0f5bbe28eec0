#pragma once
// The holder of a worker thread that database components wake after each
// client call: an enabled flag, an event the worker waits on, and the
// worker itself, which may park (suspend itself) until it is resumed.
//
// A thread on Linux cannot be suspended from outside, so the worker parks
// itself with Suspend() and another thread lets it go on with Resume().
// The holder joins its worker when destroyed: the worker's routine must end
// once the holder is disabled and woken.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace runtime {

class TWorkerHolder {
 public:
  TWorkerHolder() = default;
  TWorkerHolder(const TWorkerHolder&) = delete;
  TWorkerHolder& operator=(const TWorkerHolder&) = delete;
  ~TWorkerHolder();

  bool Enabled() const;
  void SetEnabled(bool enabled);

  // The event: set by a waker, reset by the worker when it has seen it.
  void SetEvent();
  void ResetEvent();
  bool EventIsSet() const;
  // True when the event was or became set within `timeout`.
  bool WaitForEvent(std::chrono::milliseconds timeout) const;

  // Starts the worker running `routine` with this holder.
  void StartThread(std::function<void(TWorkerHolder&)> routine);
  bool HasThread() const;
  // Called on the worker: parks it until Resume().
  void Suspend();
  bool Suspended() const;
  void Resume();

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool enabled_ = false;
  bool event_set_ = false;
  bool suspended_ = false;
  std::thread thread_;
};

}  // namespace runtime
