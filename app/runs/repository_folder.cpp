#include "app/runs/repository_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/runs/repository_safety.h"
#include "app/runs/server_access.h"
#include "platform/file_descriptor.h"
#include "platform/quoted.h"

namespace app {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr platform::AccessRights kCreateFiles = 07;
// Each missing folder is made once; a name that somebody else made or
// removed meanwhile costs another walk, as often as this.
constexpr int kWalks = 100;

[[noreturn]] void RaiseCannotCreate(const std::string& folder, const std::string& reason) {
  throw std::runtime_error("Cannot create folder " + platform::Quoted(folder) + ". " + reason);
}

std::string Below(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

}  // namespace

RepositoryFolder::RepositoryFolder(const std::string& path, const ServerNeeds& needs)
    : needs_(needs), judged_(JudgeSafePath(path, needs)) {}

std::vector<std::string> RepositoryFolder::Make() {
  std::vector<std::string> problems;
  for (int walk = 0; !Exists(); ++walk) {
    const std::string& name = judged_.missing.front();
    const std::string path = Below(judged_.folder_path, name);
    if (walk == kWalks) RaiseCannotCreate(path, std::strerror(EEXIST));
    if (::mkdirat(judged_.folder.Get(), name.c_str(), kPrivateFolder) == 0) {
      const platform::FileDescriptor made(
          ::openat(judged_.folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat info {};
      if (!made.Valid() || ::fstat(made.Get(), &info) != 0) RaiseCannotCreate(path, std::strerror(errno));
      // Only the run's own private folder is the one it made.
      if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        RaiseCannotCreate(path, "Another folder took its name");
      std::string problem = ShareWithServer(made, path, kPrivateFolder, kCreateFiles);
      if (!problem.empty()) problems.push_back(std::move(problem));
    } else if (errno != EEXIST) {
      RaiseCannotCreate(path, std::strerror(errno));
    }
    // What the name holds now, made by the run or not, is judged anew.
    judged_ = JudgeSafePath(judged_.path, needs_);
  }
  return problems;
}

void RepositoryFolder::Confirm() const {
  if (!Exists() || !platform::PathLeadsTo(judged_.folder_path, judged_.folders))
    throw std::runtime_error("The folder " + platform::Quoted(Path()) +
                             " was moved or replaced while the run used it.");
}

}  // namespace app
