/*
 * Looks for pkexec on PATH and for a desktop display, then builds an env command line that carries
 * the session's variables to the elevated program, and starts pkexec with it without waiting.
 */
#include "platform/run_as.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/detached_process.h"

namespace platform {

namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to /usr/bin:/bin; an empty entry inside it stands for the
  // current folder.
  std::istringstream folders(path && *path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool DesktopSessionPresent() { return !Variable("DISPLAY").empty() || !Variable("WAYLAND_DISPLAY").empty(); }

// "NAME=value" words for env: the session's variables that are set. Without
// XAUTHORITY the X library reads ~/.Xauthority, which is the user's, not
// root's: name it.
std::vector<std::string> SessionVariables() {
  std::vector<std::string> words;
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
    std::string value = Variable(name);
    if (!value.empty()) words.push_back(std::string(name) + "=" + value);
  }
  std::string home = Variable("HOME");
  if (Variable("XAUTHORITY").empty() && !home.empty() && ::access((home + "/.Xauthority").c_str(), R_OK) == 0)
    words.push_back("XAUTHORITY=" + home + "/.Xauthority");
  return words;
}

}  // namespace

std::string ShellRunAs(const std::string& file, const std::vector<std::string>& arguments) {
  std::string pkexec = FindOnPath("pkexec");
  if (pkexec.empty()) return "pkexec is not installed";
  if (!DesktopSessionPresent()) return "no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)";

  // env is named by its absolute path; the words after it are NAME=value pairs, then the program
  // and its arguments, as in env DISPLAY=:0 prog arg.
  std::vector<std::string> words{"/usr/bin/env"};
  for (auto& variable : SessionVariables()) words.push_back(std::move(variable));
  words.push_back(file);
  words.insert(words.end(), arguments.begin(), arguments.end());
  int error = StartDetachedProcess(pkexec, words, {});
  // StartDetachedProcess reports a system error number, which is turned into its message here; 0
  // gives the empty text of success.
  return error == 0 ? std::string() : std::strerror(error);
}

}  // namespace platform
