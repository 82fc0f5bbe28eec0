/*
 * Turns a run's needs into a map from resolved path to use: each file to read that exists, and
 * every existing folder above it or down to an open_in folder, as passed through. RightsFor and
 * GrantedRightsText give the rights of a use as bits and as command text.
 */
#include "app/runs/server_needs.h"

#include <filesystem>
#include <system_error>

namespace app {

namespace {

namespace fs = std::filesystem;

// Marks every existing folder from the root down to folder as passed
// through, unless it has a greater use already.
void PassDownTo(const std::string& folder, std::map<std::string, ServerUse>& uses) {
  fs::path path;
  for (const fs::path& part : fs::path(folder)) {
    path /= part;
    std::error_code error;
    // The walk stops at the first part that is not an existing folder or cannot be checked, so
    // nothing below it is marked.
    if (!fs::is_directory(path, error)) return;
    // try_emplace keeps an entry already there, so a path keeps the use it got first.
    uses.try_emplace(path.string(), ServerUse::PassThrough);
  }
}

}  // namespace

platform::AccessRights RightsFor(ServerUse use) {
  switch (use) {
    case ServerUse::PassThrough:
      return 01;
    case ServerUse::ReadFile:
      return 04;
  }
  // The fallback for a value outside the enum is 05, read and search together.
  return 05;
}

std::string GrantedRightsText(ServerUse use) {
  switch (use) {
    case ServerUse::PassThrough:
      return "x";
    case ServerUse::ReadFile:
      return "r";
  }
  return "rx";
}

std::string ResolvedPath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  // A path that cannot be made absolute stays as given.
  if (error) return path;
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  // When links cannot be resolved, the absolute path is only tidied lexically.
  return error ? absolute.lexically_normal().string() : resolved.string();
}

std::map<std::string, ServerUse> ServerUses(const ServerNeeds& needs) {
  std::map<std::string, ServerUse> uses;
  for (const std::string& file : needs.read) {
    const std::string resolved = ResolvedPath(file);
    std::error_code error;
    // A missing file gets no entry, but the folders above it are still marked.
    if (fs::exists(resolved, error)) uses[resolved] = ServerUse::ReadFile;
    PassDownTo(fs::path(resolved).parent_path().string(), uses);
  }
  for (const std::string& folder : needs.open_in) PassDownTo(ResolvedPath(folder), uses);
  return uses;
}

}  // namespace app
