#include "platform/run_as.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace platform {

namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path && *path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool DesktopSessionPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void ReportNotStarted(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "Vardeck: cannot start %s with administrator rights: %s\n", file.c_str(),
               reason.c_str());
}

class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

void ShellRunAs(const std::string& file, const std::vector<std::string>& arguments) {
  std::string pkexec = FindOnPath("pkexec");
  if (pkexec.empty()) return ReportNotStarted(file, "pkexec is not installed");
  if (!DesktopSessionPresent())
    return ReportNotStarted(file, "no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)");

  std::vector<std::string> words{pkexec, file};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  pid_t child;
  int error = ::posix_spawn(&child, pkexec.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (error != 0) ReportNotStarted(file, std::strerror(error));
}

}  // namespace platform
