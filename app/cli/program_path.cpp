/*
 * Locates the running executable, preferring the kernel's link over argv[0], which may be
 * relative, and derives the settings file from it.
 */
#include "app/cli/program_path.h"

#include <filesystem>
#include <system_error>

namespace app {

std::string ReadProgramPath(const std::string& argv0) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return path.string();
  path = std::filesystem::absolute(argv0, error);
  // If even that fails, argv0 is returned as given.
  return error ? argv0 : path.string();
}

std::string IniFileNameFor(const std::string& program_path) {
  return std::filesystem::path(program_path).replace_extension(".ini").string();
}

}  // namespace app
