#pragma once
// The holder of a worker thread that waits for database activity: an event
// the worker waits on, and whether the layer's call checks wake it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace runtime {

class TWorkerHolder {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Sets the event: a waiting worker wakes, a later wait returns at once.
  void SetEvent();
  // Waits until the event is set or `timeout` passes; true when it was set.
  // The wait resets the event.
  bool WaitForEvent(std::chrono::milliseconds timeout);

 private:
  bool enabled_ = false;
  std::mutex lock_;
  std::condition_variable signal_;
  bool event_set_ = false;
};

// Wakes the holder's worker (sets its event).
void SignalWorkerThread(TWorkerHolder& holder);

}  // namespace runtime
