#include "platform/detached_process.h"

#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/process_spawn.h"

namespace platform {

int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t child = 0;
  if (int result = SpawnProgram(argv, {.new_session = true, .folder = folder}, child); result != 0) return result;
  try {
    std::thread([child] {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the ended program stays a zombie until this process
    // ends; it was started, which is what the caller asked for.
  }
  return 0;
}

}  // namespace platform
