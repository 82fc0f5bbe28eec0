#include "platform/detached_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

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

int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder) {
  SpawnAttributes attributes;
  int result = ::posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSID);
  if (result != 0) return result;
  SpawnFileActions actions;
  if (!folder.empty()) {
    result = ::posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());
    if (result != 0) return result;
  }

  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  result = ::posix_spawn(&child, program.c_str(), actions.Get(), attributes.Get(), argv.data(), environ);
  if (result != 0) return result;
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
