#include "platform/run_as.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/detached_process.h"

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

}  // namespace

void ShellRunAs(const std::string& file, const std::vector<std::string>& arguments) {
  std::string pkexec = FindOnPath("pkexec");
  if (pkexec.empty()) return ReportNotStarted(file, "pkexec is not installed");
  if (!DesktopSessionPresent())
    return ReportNotStarted(file, "no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)");

  std::vector<std::string> words{file};
  words.insert(words.end(), arguments.begin(), arguments.end());
  int error = StartDetachedProcess(pkexec, words, {});
  if (error != 0) ReportNotStarted(file, std::strerror(error));
}

}  // namespace platform
