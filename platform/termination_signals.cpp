/*
 * Turns termination signals into a recorded value instead of handler calls. The constructor saves
 * each signal's action and whether it is ignored, blocks the signals, opens a signalfd for them
 * and an eventfd for stopping, then starts a taker thread. Take polls both descriptors and drains
 * the signalfd through RecordPending. Record keeps only the first signal. NotifyRecorded passes
 * that signal, once, to the function set by OnTerminationSignal, under notify_lock. The destructor
 * wakes the thread through the eventfd, joins it, drains late signals and restores the saved
 * actions and mask.
 */
#include "platform/termination_signals.h"

#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

constexpr int kTerminationSignals[] = {SIGHUP, SIGINT, SIGTERM};

std::atomic<int> received{0};
std::mutex notify_lock;
std::function<void(int)> notify_first;
// Stays true once the function has run, so installing a new function later never repeats the call.
bool notified = false;

// Tells whoever waits for it of the recorded signal, once; under notify_lock.
void NotifyRecorded() {
  const int signal = received.load();
  if (signal == 0 || notified || !notify_first) return;
  notified = true;
  notify_first(signal);
}

// Records the signal when it is the first.
void Record(int signal) {
  int none = 0;
  // Only the thread that swaps 0 for the signal goes on to notify; later signals leave received
  // unchanged.
  if (!received.compare_exchange_strong(none, signal)) return;
  std::lock_guard guard(notify_lock);
  NotifyRecorded();
}

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminationSignals) sigaddset(&set, signal);
  return set;
}

bool Ignored(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  for (int signal : kTerminationSignals) {
    ::sigaction(signal, nullptr, &previous_actions_[signal]);
    if (Ignored(signal)) ignored_ |= 1 << signal;
  }
  const sigset_t set = TerminationSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
  // SFD_NONBLOCK lets RecordPending's read loop end once the queue is empty instead of blocking.
  signals_ = FileDescriptor(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  stop_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
  // Without the descriptors the signals keep the actions they have.
  if (!signals_.Valid() || !stop_.Valid()) {
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    return;
  }
  taker_ = std::thread(&TerminationSignals::Take, this);
}

TerminationSignals::~TerminationSignals() {
  if (!taker_.joinable()) return;
  const uint64_t one = 1;
  // Retries only when interrupted; a nonzero eventfd counter sets POLLIN on watched[1], which ends
  // Take's loop.
  while (::write(stop_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  taker_.join();
  // Takes in signals queued between the thread's last read and the join, while they are still
  // blocked.
  RecordPending();
  for (int signal : kTerminationSignals) ::sigaction(signal, &previous_actions_[signal], nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void TerminationSignals::Take() {
  pollfd watched[] = {{signals_.Get(), POLLIN, 0}, {stop_.Get(), POLLIN, 0}};
  while (watched[1].revents == 0) {
    if (::poll(watched, 2, -1) > 0) RecordPending();
  }
}

void TerminationSignals::RecordPending() {
  signalfd_siginfo info {};
  while (::read(signals_.Get(), &info, sizeof info) == sizeof info) {
    const int signal = static_cast<int>(info.ssi_signo);
    if (!(ignored_ & (1 << signal))) Record(signal);
  }
}

int ReceivedTerminationSignal() { return received.load(); }

void OnTerminationSignal(std::function<void(int signal)> notify) {
  std::lock_guard guard(notify_lock);
  notify_first = std::move(notify);
  NotifyRecorded();
}

std::string SignalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  // sigabbrev_np gives "TERM" for SIGTERM, so the result is "SIGTERM"; an unknown number such as
  // 99 gives "signal 99".
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

void EndProcessBySignal(int signal) {
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  // Unblocks only this signal so that raise delivers it with the default action; _exit runs only
  // if that does not end the process, with 128 + signal, so 15 gives 143.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace platform
