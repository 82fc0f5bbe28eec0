#include "platform/process_umask.h"

#include <fstream>
#include <string>

namespace platform {

mode_t ProcessUmask() {
  // The system shows it in the process's status.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

}  // namespace platform
