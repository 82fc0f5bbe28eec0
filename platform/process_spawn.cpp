/*
 * Starts a program through posix_spawn, or posix_spawnp when search_path is set, after filling a
 * spawn attribute set and a file-action list from SpawnOptions. Each is held by a small owner
 * whose destructor releases it, so no early return of an error code leaves one behind. The program
 * gets the caller's environ unchanged.
 */
#include "platform/process_spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace platform {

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

// Returns the error number itself, as the posix_spawn family does, rather than setting errno;
// EINVAL stands for an empty argv, which names no program to start.
int SpawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t& pid) {
  if (argv.empty()) return EINVAL;
  SpawnAttributes attributes;
  // The program starts with no signal blocked, whatever the calling thread
  // blocks (a run that takes its termination signals itself blocks them).
  sigset_t none;
  sigemptyset(&none);
  if (int result = ::posix_spawnattr_setsigmask(attributes.Get(), &none); result != 0) return result;
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  if (int result = ::posix_spawnattr_setflags(attributes.Get(), flags); result != 0) return result;
  SpawnFileActions actions;
  // File actions run in the order they were added, so the change of folder happens before the
  // descriptors are copied.
  if (!options.folder.empty()) {
    if (int result = ::posix_spawn_file_actions_addchdir_np(actions.Get(), options.folder.c_str()); result != 0)
      return result;
  }
  for (const auto& [from, to] : options.descriptors) {
    if (int result = ::posix_spawn_file_actions_adddup2(actions.Get(), from, to); result != 0) return result;
  }

  std::vector<char*> args;
  // The strings of argv outlive the call, so their buffers serve as the argument array, and the
  // null pointer ends it.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return options.search_path
             ? ::posix_spawnp(&pid, args[0], actions.Get(), attributes.Get(), args.data(), environ)
             : ::posix_spawn(&pid, args[0], actions.Get(), attributes.Get(), args.data(), environ);
}

}  // namespace platform
