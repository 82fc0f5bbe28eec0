#include "platform/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/temporary_name.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;

enum class Lock { Held, Busy, Gone, Failed };

// Opens the folder at path, never through a link, and locks it without
// waiting. Held only while the name still holds that very folder; Gone when
// nothing, or something else, has the name now.
Lock LockFolder(const std::string& path, FileDescriptor& folder) {
  folder = FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.Valid()) return errno == ENOENT ? Lock::Gone : Lock::Failed;
  if (::flock(folder.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    folder = FileDescriptor();
    errno = reason;
    return reason == EWOULDBLOCK ? Lock::Busy : Lock::Failed;
  }
  struct stat held {};
  struct stat named {};
  if (::fstat(folder.Get(), &held) != 0) return Lock::Failed;
  if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? Lock::Gone : Lock::Failed;
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino ? Lock::Held : Lock::Gone;
}

}  // namespace

WorkFolder::WorkFolder(const std::string& path) {
  const bool random = path.ends_with(kRandomSuffix);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = random ? WithRandomSuffix(path) : path;
    if (::mkdir(candidate.c_str(), 0700) != 0) {
      if (errno == EEXIST && random) continue;
      return;
    }
    // A sweep may take and remove the empty folder before it is locked:
    // then it is made anew.
    const Lock locked = LockFolder(candidate, folder_);
    if (locked == Lock::Held) {
      path_ = candidate;
      return;
    }
    const int reason = errno;
    folder_ = FileDescriptor();
    if (locked == Lock::Failed) {
      ::rmdir(candidate.c_str());
      errno = reason;
      return;
    }
  }
  errno = EEXIST;
}

WorkFolder::~WorkFolder() {
  if (Valid()) Remove();
}

bool WorkFolder::Remove() {
  const bool removed = RemoveFolderTree(path_);
  const int reason = errno;
  folder_ = FileDescriptor();
  errno = reason;
  return removed;
}

bool RemoveFolderTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  errno = error.value();
  return !error;
}

void RemoveAbandonedWorkFolders(const std::string& folder, std::string_view marker,
                                const std::function<bool(std::string_view stem)>& stem_is_ours) {
  ForEachTemporaryName(folder, marker, stem_is_ours, [](const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
    FileDescriptor held;
    if (LockFolder(path, held) == Lock::Held) RemoveFolderTree(path);
  });
}

}  // namespace platform
