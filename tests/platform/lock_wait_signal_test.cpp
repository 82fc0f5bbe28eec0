// Waits for locks that another process holds end at once when the waiting
// process receives a termination signal: a child takes its signals, waits,
// and is sent SIGTERM for real.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/ini_file.h"
#include "platform/named_lock.h"
#include "platform/termination_signals.h"

namespace {

namespace fs = std::filesystem;

// Forks a child that takes its termination signals and runs wait; the child
// is sent SIGTERM half a second later. True when the wait ended within two
// seconds of its start, once the signal had come.
bool EndsOnSignal(const std::function<void()>& wait) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (int each : {SIGHUP, SIGINT, SIGTERM}) ::signal(each, SIG_DFL);
    const platform::TerminationSignals taken;
    const auto start = std::chrono::steady_clock::now();
    try {
      wait();
    } catch (...) {
      // A wait that ends in an error ends all the same.
    }
    const bool soon = std::chrono::steady_clock::now() - start < std::chrono::seconds(2);
    ::_exit(soon && platform::ReceivedTerminationSignal() == SIGTERM ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LockWait, EveryWaitEndsOnATerminationSignal) {
  const fs::path file = fs::temp_directory_path() / ("lock-wait-" + std::to_string(::getpid()) + ".ini");
  std::ofstream(file) << "[Task]\nKey=1\n";
  const platform::FileDescriptor held(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  const std::string name = "lock wait " + file.string();
  const platform::NamedLock named(name);
  ASSERT_TRUE(named.Owned());

  const struct {
    const char* name;
    std::function<void()> wait;
  } cases[] = {
      {"a settings file's write", [&] { platform::IniFile(file.string()).Write("Task", "Key", "2"); }},
      {"a lock waited for without end",
       [&] {
         const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
         platform::LockWithin(fd.Get(), LOCK_EX, platform::kWaitWithoutEnd);
       }},
      {"a named lock", [&] { platform::NamedLock(name, std::chrono::minutes(1)); }},
  };
  for (const auto& c : cases) EXPECT_TRUE(EndsOnSignal(c.wait)) << c.name;
  fs::remove(file);
}

}  // namespace
