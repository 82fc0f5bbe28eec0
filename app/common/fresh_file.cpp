#include "app/common/fresh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/common/file_name_parts.h"

namespace app {

namespace {

constexpr int kNameAttempts = 10000;

[[noreturn]] void RaiseCannotCreate(const std::string& name, int reason) {
  throw std::runtime_error("Cannot create file \"" + name + "\". " + std::strerror(reason));
}

}  // namespace

std::string NumberedName(const std::string& name, int n) {
  const std::string::size_type start = ExtensionStart(name);
  if (start == std::string::npos) return name + "~" + std::to_string(n);
  return name.substr(0, start) + "~" + std::to_string(n) + name.substr(start);
}

bool NameExists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 || errno != ENOENT;
}

FreshFile CreateFreshFile(const std::string& name, mode_t mode,
                          const std::function<bool(const std::string& candidate)>& also_taken, int folder) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = attempt == 0 ? name : NumberedName(name, attempt);
    const std::string at = folder == AT_FDCWD ? candidate : candidate.substr(candidate.rfind('/') + 1);
    platform::FileDescriptor file(::openat(folder, at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!file.Valid()) {
      if (errno == EEXIST) continue;
      RaiseCannotCreate(candidate, errno);
    }
    if (also_taken && also_taken(candidate)) {
      ::unlinkat(folder, at.c_str(), 0);
      continue;
    }
    return {std::move(candidate), std::move(file)};
  }
  RaiseCannotCreate(name, EEXIST);
}

}  // namespace app
