#pragma once
// Termination requests (SIGTERM, SIGINT, SIGHUP) to work that must tidy up
// before the process ends. While a TerminationSignals object lives, each of
// these signals only records itself (the first one counts); the work asks
// ReceivedTerminationSignal at its safe points and ends early, as after a
// failure. Once it has tidied up, EndProcessBySignal ends the process by the
// recorded signal, as the signal's default action would have, so that the
// parent (a shell, the task scheduler) learns why it ended. A signal that the
// process was started ignoring (nohup) stays ignored.
//
// A handler that a library installs later for one of these signals and that
// calls the handler it found (the database client library does so for
// SIGTERM and SIGINT, after ending its connections, which makes calls
// waiting for its server return with an error) keeps the recording working.
// A hang-up is passed on as SIGTERM too, so that such a library ends its
// work on a hang-up as well.
#include <signal.h>

#include <string>

namespace platform {

class TerminationSignals {
 public:
  TerminationSignals();
  // Gives the signals back the actions they had before.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  struct sigaction hangup_ {};
  struct sigaction interrupt_ {};
  struct sigaction terminate_ {};
};

// The first termination signal recorded in this process; 0 when none came.
int ReceivedTerminationSignal();

// The signal's name as C names it ("SIGTERM").
std::string SignalName(int signal);

// Ends the process by signal, with its default action, after flushing the
// standard streams.
[[noreturn]] void EndProcessBySignal(int signal);

}  // namespace platform
