/*
 * Picks the client library's path from the server's root folder and falls back to a bare name that
 * the loader resolves itself.
 */
#include "app/runs/client_library_locator.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/runs/backup_file_names.h"

namespace app {

namespace {

std::optional<std::string> ServerRootFolder() {
  const char* variable = std::getenv("FIREBIRD");
  if (variable && *variable) return WithTrailingSeparator(variable);
  std::error_code error;
  // The error_code overloads make a failed check count as absent instead of throwing.
  if (std::filesystem::is_directory("/opt/firebird/", error)) return std::string("/opt/firebird/");
  return std::nullopt;
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string LocateClientLibrary() {
  // For example, FIREBIRD set to "/srv/fb" tries "/srv/fb/lib/libfbclient.so" first, then
  // "/srv/fb/libfbclient.so".
  if (auto root = ServerRootFolder()) {
    for (const char* name : {"lib/libfbclient.so", "libfbclient.so"}) {
      std::string candidate = *root + name;
      if (IsFile(candidate)) return candidate;
    }
  }
  return "libfbclient.so.2";
}

}  // namespace app
