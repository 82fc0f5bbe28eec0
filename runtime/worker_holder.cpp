/*
 * Guards a worker thread's enabled flag, wake-up event and parked state with one mutex, and shares
 * one condition variable between the event and parking, so every notify wakes all waiters and each
 * re-checks its own predicate. A waker calls SetEvent, and the worker waits in WaitForEvent and
 * clears the event with ResetEvent. The worker parks itself in Suspend until another thread calls
 * Resume.
 */
#include "runtime/worker_holder.h"

#include <stdexcept>

namespace runtime {

// Joining here keeps the `this` captured by the routine valid for as long as the thread runs.
TWorkerHolder::~TWorkerHolder() {
  if (thread_.joinable()) thread_.join();
}

bool TWorkerHolder::Enabled() const {
  std::lock_guard guard(lock_);
  return enabled_;
}

void TWorkerHolder::SetEnabled(bool enabled) {
  std::lock_guard guard(lock_);
  enabled_ = enabled;
}

void TWorkerHolder::SetEvent() {
  {
    std::lock_guard guard(lock_);
    event_set_ = true;
  }
  // Notifying after the lock is released lets woken waiters take the lock at once.
  changed_.notify_all();
}

void TWorkerHolder::ResetEvent() {
  std::lock_guard guard(lock_);
  event_set_ = false;
}

bool TWorkerHolder::EventIsSet() const {
  std::lock_guard guard(lock_);
  return event_set_;
}

bool TWorkerHolder::WaitForEvent(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, timeout, [this] { return event_set_; });
}

void TWorkerHolder::StartThread(std::function<void(TWorkerHolder&)> routine) {
  std::lock_guard guard(lock_);
  if (thread_.joinable()) throw std::logic_error("The worker thread is already running");
  thread_ = std::thread([this, routine = std::move(routine)] { routine(*this); });
}

bool TWorkerHolder::HasThread() const {
  std::lock_guard guard(lock_);
  return thread_.joinable();
}

void TWorkerHolder::Suspend() {
  std::unique_lock guard(lock_);
  suspended_ = true;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !suspended_; });
}

bool TWorkerHolder::Suspended() const {
  std::lock_guard guard(lock_);
  return suspended_;
}

void TWorkerHolder::Resume() {
  {
    std::lock_guard guard(lock_);
    suspended_ = false;
  }
  changed_.notify_all();
}

}  // namespace runtime
