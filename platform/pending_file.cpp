#include "platform/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/file_lock.h"
#include "platform/path_folder.h"
#include "platform/rename_no_replace.h"
#include "platform/temporary_name.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;

// Removes path when it is a regular file of this process's user with one
// link whose lock nobody holds; nothing else is even opened. The lock, taken without waiting, shows
// that no writer has the file; it is held while the path is checked to name
// that very file and removed. A writer that created the name a moment before
// it took its lock finds its file gone once it gets the lock, and creates it
// anew (see the constructor).
void RemoveWhenAbandoned(const std::string& path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return;
  FileDescriptor file;
  if (LockFileAtPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, false, file) != FileLockResult::Held)
    return;
  struct stat info {};
  if (::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) ::unlink(path.c_str());
}

}  // namespace

PendingFile::PendingFile(std::string final_path, std::string temporary_pattern, mode_t mode)
    : final_path_(std::move(final_path)) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = WithRandomSuffix(temporary_pattern);
    // A sweeper may take the lock in the moment between the file's creation
    // and ours, and remove it: then the lock helper creates it anew.
    const FileLockResult result =
        LockFileAtPath(candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode, true, file_);
    if (result == FileLockResult::Held) {
      lock_ = FileDescriptor(::fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0));
      if (!lock_.Valid()) {
        const int reason = errno;
        ::unlink(candidate.c_str());
        file_ = FileDescriptor();
        errno = reason;
        return;
      }
      temporary_path_ = std::move(candidate);
      return;
    }
    const int reason = errno;
    file_ = FileDescriptor();
    errno = reason;
    if (reason != EEXIST) return;
  }
}

PendingFile::~PendingFile() {
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
}

bool PendingFile::Commit(bool replace) {
  if (::fsync(file_.Get()) != 0 || !file_.Close()) return false;
  const bool renamed = replace ? ::rename(temporary_path_.c_str(), final_path_.c_str()) == 0
                               : RenameNoReplace(temporary_path_, final_path_);
  if (!renamed) return false;
  temporary_path_.clear();
  lock_ = FileDescriptor();
  SyncFolderOf(final_path_);
  return true;
}

void RemoveAbandonedPendingFiles(const std::string& folder, std::string_view marker,
                                 const std::function<bool(std::string_view stem)>& stem_is_ours) {
  ForEachTemporaryName(folder, marker, stem_is_ours, RemoveWhenAbandoned);
}

void SyncFolderOf(const std::string& path) {
  const FileDescriptor descriptor(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.Valid()) ::fsync(descriptor.Get());
}

}  // namespace platform
