/*
 * Launches a separate copy of the program with "/ERROR" and a task name, in a session of its own.
 * Two small wrappers own the posix_spawn attribute and file-action objects for the length of the
 * call. The function returns 0, or the error number of the first step that failed. A detached
 * thread reaps the child.
 */
#include "app/error_notice_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "app/app_globals.h"

extern char** environ;

namespace app {

namespace {

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* Get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

class SpawnFileActions {
 public:
  SpawnFileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

int StartBackupErrorNotice(const std::string& taskName) {
  std::string program = ProgramPath;
  if (!program.empty()) {
    std::error_code error;
    // The path is made absolute because the child changes to the program's folder before it runs,
    // which would break a relative program path.
    program = std::filesystem::absolute(ProgramPath, error).string();
    if (error) return error.value();
  }
  std::string folder = std::filesystem::path(program).parent_path().string();

  SpawnAttributes attributes;
  // POSIX_SPAWN_SETSID starts the child in a new session.
  int result = ::posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSID);
  if (result != 0) return result;
  SpawnFileActions actions;
  if (!folder.empty()) {
    result = ::posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());
    if (result != 0) return result;
  }

  std::string errorSwitch = "/ERROR";
  std::string name = taskName;
  // posix_spawn takes non-const char pointers, so local copies supply them; the list ends with a
  // null pointer.
  std::vector<char*> arguments{program.data(), errorSwitch.data(), name.data(), nullptr};
  pid_t child = 0;
  result = ::posix_spawn(&child, program.c_str(), actions.Get(), attributes.Get(),
                         arguments.data(), environ);
  if (result != 0) return result;
  try {
    std::thread([child] {
      // The wait is repeated only when a signal interrupted it.
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the ended notice stays a zombie until this process
    // ends; the notice itself was started, which is what the run reports.
  }
  return 0;
}

}  // namespace app
