/*
 * Finds a cron daemon by reading the command names of running processes and, when none matches,
 * runs its program as root and turns a failure into a code and a message.
 */
#include "platform/scheduler/cron_daemon.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/scheduler/run_program.h"

namespace platform {

namespace {

// The kernel keeps the first 15 bytes of a process's name.
constexpr size_t kProcessNameLength = 15;

// Only folders of /proc named by digits alone belong to processes.
bool IsProcessFolder(const std::filesystem::directory_entry& entry) {
  std::string name = entry.path().filename().string();
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

CronDaemonStart Failed(int code) { return CronDaemonStart{code, std::generic_category().message(code)}; }

}  // namespace

bool CronDaemonRunning(const CronDaemon& daemon) {
  // comm holds the name cut to that length, so a longer process_name must be cut the same way to
  // match.
  const std::string wanted = daemon.process_name.substr(0, kProcessNameLength);
  std::error_code ignored;
  // A /proc that cannot be read yields no entries, so the daemon counts as not running.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    if (!IsProcessFolder(entry)) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == wanted) return true;
  }
  return false;
}

CronDaemonStart StartCronDaemon(const CronDaemon& daemon) {
  if (CronDaemonRunning(daemon)) return {};
  if (::geteuid() != 0) return Failed(EPERM);
  ProgramResult result;
  try {
    result = RunProgram({daemon.program});
  } catch (const std::system_error& error) {
    return Failed(error.code().value());
  }
  if (result.exit_status == 0) return {};
  std::string text = result.errors;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A failure without error output still gets a message that names the exit status.
  if (text.empty()) text = daemon.program + " ended with exit status " + std::to_string(result.exit_status);
  return CronDaemonStart{result.exit_status, text};
}

}  // namespace platform
