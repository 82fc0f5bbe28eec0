#pragma once
// Termination requests (SIGTERM, SIGINT, SIGHUP) to work that must tidy up
// before the process ends. While a TerminationSignals object lives, these
// signals are blocked and a thread of its own takes them: the first one is
// recorded, and the work asks ReceivedTerminationSignal at its safe points and
// ends early, as after a failure. No handler sees them meanwhile, also none a
// library installed (the database client library's would end its
// connections, cutting off the server's task midway). Once the work has
// tidied up, EndProcessBySignal ends the process by the recorded signal, as
// the signal's default action would have, so that the parent (a shell, the
// task scheduler) learns why it ended. A signal that the process was started
// ignoring (nohup) is taken and dropped.
//
// Threads inherit the blocking: construct the object before any other thread
// of the process starts. Programs that the process starts begin with no
// signal blocked (platform/process_spawn.h).
#include <signal.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/file_descriptor.h"

namespace platform {

class TerminationSignals {
 public:
  TerminationSignals();
  // Stops taking the signals, gives them the actions they had when the object
  // was made (a library may have installed handlers meanwhile: the database
  // client library does at its first attach, and its handler would start a
  // shutdown of its own while the process ends) and gives the calling thread
  // its signal mask back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  // Waits for the signals until the object dies.
  void Take();
  // Records the first signal taken, unless the process ignores it.
  void RecordPending();

  sigset_t previous_mask_;
  struct sigaction previous_actions_[NSIG] = {};
  int ignored_ = 0;  // bit n: signal n was ignored when the object was made
  FileDescriptor signals_;
  FileDescriptor stop_;
  std::thread taker_;
};

// The first termination signal recorded in this process; 0 when none came.
int ReceivedTerminationSignal();

// Work that waits in an event loop, not at safe points, learns of the first
// termination signal from `notify`: it is called once with the signal, on the
// thread that takes the signals (at once, on the calling thread, when one was
// recorded already). It replaces an earlier function; an empty one stops the
// calls.
void OnTerminationSignal(std::function<void(int signal)> notify);

// The signal's name as C names it ("SIGTERM").
std::string SignalName(int signal);

// Ends the process by signal, with its default action, after flushing the
// standard streams.
[[noreturn]] void EndProcessBySignal(int signal);

}  // namespace platform
