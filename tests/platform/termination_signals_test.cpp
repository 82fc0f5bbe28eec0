// Termination signals taken by the process itself, sent for real to a child
// process that takes them and then ends by them.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/file_descriptor.h"
#include "platform/process_spawn.h"

namespace {

std::atomic<bool> handler_ran{false};

void LibraryHandler(int) { handler_ran = true; }

// Forks a child that takes its termination signals while a handler like a
// library's is installed for each of them, waits for one to be recorded and
// then ends by it: exit code 3 when the handler ran, 4 when none came.
// Before taking them it sets them as a process started with their default
// actions has them, whatever the test inherited (nohup, a script's
// background job), except that it ignores `ignored` (0 for none). Returns
// the child's id once it is ready.
pid_t StartTaker(int ignored) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    for (int each : {SIGHUP, SIGINT, SIGTERM}) ::signal(each, each == ignored ? SIG_IGN : SIG_DFL);
    int signal = 0;
    {
      platform::TerminationSignals taken;
      for (int each : {SIGHUP, SIGINT, SIGTERM}) ::signal(each, LibraryHandler);
      ::write(ready[1], "r", 1);
      for (int i = 0; i < 20000 && !(signal = platform::ReceivedTerminationSignal()); ++i) ::usleep(500);
    }
    if (handler_ran) ::_exit(3);
    if (!signal) ::_exit(4);
    platform::EndProcessBySignal(signal);
  }
  char byte;
  ::close(ready[1]);
  ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  return child;
}

int WaitFor(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(TerminationSignals, ASignalIsTakenPastAnyHandlerAndTheProcessThenEndsByIt) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(platform::SignalName(signal));
    const pid_t child = StartTaker(0);
    ASSERT_GT(child, 0);
    ::kill(child, signal);
    const int status = WaitFor(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

TEST(TerminationSignals, ASignalTheProcessWasStartedIgnoringIsDropped) {
  const pid_t child = StartTaker(SIGHUP);
  ASSERT_GT(child, 0);
  ::kill(child, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, SIGTERM);
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A handler that a library installed while the signals were taken (the
// database client library does) would otherwise take the signals that come
// once the work is done, while the process ends. The action the signal had
// before comes back, whichever it was (the test may run ignoring it).
TEST(TerminationSignals, HandlersInstalledMeanwhileAreDroppedWhenTheTakingEnds) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(platform::SignalName(signal));
    struct sigaction before {};
    ::sigaction(signal, nullptr, &before);
    {
      const platform::TerminationSignals taken;
      ::signal(signal, LibraryHandler);
    }
    struct sigaction after {};
    ::sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

TEST(TerminationSignals, ProgramsStartedMeanwhileBlockNoSignal) {
  const platform::TerminationSignals taken;
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  platform::FileDescriptor reading(output[0]);
  pid_t pid = 0;
  {
    platform::FileDescriptor writing(output[1]);
    ASSERT_EQ(platform::SpawnProgram({"/bin/grep", "^SigBlk", "/proc/self/status"},
                                     {.descriptors = {{writing.Get(), STDOUT_FILENO}}}, pid),
              0);
  }
  std::string text;
  reading.ReadToEnd(text);
  WaitFor(pid);
  EXPECT_EQ(text, "SigBlk:\t0000000000000000\n");
}

}  // namespace
