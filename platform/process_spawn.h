#pragma once
// The one place that starts programs: posix_spawn with the caller's
// environment and no signal blocked. RunProgram (which waits) and
// StartDetachedProcess (which does not) are built on it.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct SpawnOptions {
  // argv[0] without a "/" is searched on PATH.
  bool search_path = false;
  // The program leads a session of its own, apart from the caller's terminal.
  bool new_session = false;
  // The program's working folder; empty keeps the caller's.
  std::string folder{};
  // Descriptors of the caller handed to the program: (caller's, program's).
  std::vector<std::pair<int, int>> descriptors{};
};

// Starts argv[0] with argv[1..] as its arguments. Returns 0 and sets pid
// when it was started, else the system's error code.
int SpawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t& pid);

}  // namespace platform
