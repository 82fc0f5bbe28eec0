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

namespace platform {

namespace {

constexpr int kTerminationSignals[] = {SIGHUP, SIGINT, SIGTERM};

std::atomic<int> received{0};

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
  for (int signal : kTerminationSignals)
    if (Ignored(signal)) ignored_ |= 1 << signal;
  const sigset_t set = TerminationSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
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
  while (::write(stop_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  taker_.join();
  RecordPending();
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
    int none = 0;
    if (!(ignored_ & (1 << signal))) received.compare_exchange_strong(none, signal);
  }
}

int ReceivedTerminationSignal() { return received.load(); }

std::string SignalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

void EndProcessBySignal(int signal) {
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace platform
