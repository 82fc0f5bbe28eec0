/*
 * Creates a run's work folder, then opens it to the server's account, keeping any failure of that
 * second step as a log line rather than an error.
 */
#include "app/runs/database_work_folder.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/runs/server_access.h"

namespace app {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr platform::AccessRights kCreateFiles = 07;

}  // namespace

DatabaseWorkFolder::DatabaseWorkFolder(const std::string& path) : DatabaseWorkFolder(AT_FDCWD, path) {}

DatabaseWorkFolder::DatabaseWorkFolder(int parent, const std::string& path) : folder_(parent, path) {
  // Only a folder that could not be made throws.
  if (!folder_.Valid()) throw std::runtime_error("Cannot create folder \"" + path + "\". " + std::strerror(errno));
  // A failed share does not throw; its line is kept for AccessProblem, and the folder stays usable
  // by the run.
  access_problem_ = ShareWithServer(folder_.Folder(), Path(), kPrivateFolder, kCreateFiles);
}

std::string DatabaseWorkFolder::Remove() {
  // An invalid folder and a successful removal both give an empty result.
  if (!folder_.Valid() || folder_.Remove()) return {};
  return std::strerror(errno);
}

}  // namespace app
