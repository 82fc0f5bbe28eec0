/*
 * Creates a file under a name nobody holds. It tries the name and then its numbered forms,
 * creating each exclusively and locking it. The caller's also_taken is asked before and after each
 * creation.
 */
#include "app/common/fresh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/common/file_name_parts.h"
#include "platform/file_lock.h"

namespace app {

namespace {

constexpr int kNameAttempts = 10000;

[[noreturn]] void RaiseCannotCreate(const std::string& name, int reason) {
  throw std::runtime_error("Cannot create file \"" + name + "\". " + std::strerror(reason));
}

}  // namespace

std::string NumberedName(const std::string& name, int n) {
  const std::string::size_type start = ExtensionStart(name);
  // Example: "X.gbk" with n 2 gives "X~2.gbk", and "X" with n 2 gives "X~2".
  if (start == std::string::npos) return name + "~" + std::to_string(n);
  return name.substr(0, start) + "~" + std::to_string(n) + name.substr(start);
}

bool NameExists(const std::string& name) {
  struct stat info {};
  // Any failure other than ENOENT, such as EACCES, counts as existing, so a name that cannot be
  // looked up is never treated as free.
  return ::lstat(name.c_str(), &info) == 0 || errno != ENOENT;
}

bool NameTaken(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) return true;
  if (errno != ENOENT) RaiseCannotCreate(name, errno);
  return false;
}

FreshFile CreateFreshFile(const std::string& name, mode_t mode,
                          const std::function<bool(const std::string& candidate)>& also_taken, int folder) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = attempt == 0 ? name : NumberedName(name, attempt);
    if (also_taken && also_taken(candidate)) continue;
    // A sweep may remove the file between its creation and the lock: then
    // it is created anew, or the name went to another process meanwhile.
    const std::string at = folder == AT_FDCWD ? candidate : std::filesystem::path(candidate).filename().string();
    platform::FileDescriptor file;
    if (platform::LockFileAt(folder, at, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, platform::kWaitWithoutEnd,
                             file) != platform::FileLockResult::Held) {
      // EEXIST means the candidate appeared after it was checked, so the next number is tried
      // instead of failing.
      if (errno == EEXIST) continue;
      RaiseCannotCreate(candidate, errno);
    }
    bool taken = false;
    try {
      // If also_taken throws, the file just created is removed before the error passes on, so
      // nothing is left behind.
      taken = also_taken && also_taken(candidate);
    } catch (...) {
      ::unlinkat(folder, at.c_str(), 0);
      throw;
    }
    if (taken) {
      ::unlinkat(folder, at.c_str(), 0);
      continue;
    }
    return {std::move(candidate), std::move(file)};
  }
  // Reached after 10000 candidates (the name itself and ~1 to ~9999) were all taken; the search
  // ends as if the name existed.
  RaiseCannotCreate(name, EEXIST);
}

}  // namespace app
