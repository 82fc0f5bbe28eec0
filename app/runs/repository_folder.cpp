#include "app/runs/repository_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/runs/server_access.h"
#include "platform/file_descriptor.h"

namespace app {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr platform::AccessRights kCreateFiles = 07;

[[noreturn]] void RaiseCannotCreate(const std::string& folder, int reason) {
  throw std::runtime_error("Cannot create folder \"" + folder + "\". " + std::strerror(reason));
}

}  // namespace

std::vector<std::string> CreateRepositoryFolder(const std::string& folder) {
  std::vector<std::string> problems;
  std::filesystem::path path;
  for (const std::filesystem::path& part : std::filesystem::path(folder)) {
    path /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(path.c_str(), kPrivateFolder) != 0) {
      if (errno == EEXIST) continue;
      RaiseCannotCreate(path.string(), errno);
    }
    const platform::FileDescriptor made(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.Valid()) RaiseCannotCreate(path.string(), errno);
    std::string problem = ShareWithServer(made, path.string(), kPrivateFolder, kCreateFiles);
    if (!problem.empty()) problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace app
