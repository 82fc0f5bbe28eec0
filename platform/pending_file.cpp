#include "platform/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/file_lock.h"
#include "platform/path_folder.h"
#include "platform/process_umask.h"
#include "platform/rename_no_replace.h"
#include "platform/temporary_name.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;

}  // namespace

PendingFile::PendingFile(std::string final_path, std::string temporary_pattern, mode_t mode)
    : final_path_(std::move(final_path)) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = WithRandomSuffix(temporary_pattern);
    // A sweeper may take the lock in the moment between the file's creation
    // and ours, and remove it: then the lock helper creates it anew. The
    // file gets its mode only once it is locked.
    const FileLockResult result =
        LockFileAtPath(candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, kWaitWithoutEnd, file_);
    if (result == FileLockResult::Held) {
      if (::fchmod(file_.Get(), mode & ~ProcessUmask()) == 0)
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

// The lock, taken without waiting, shows that no writer has the file; it is
// held while the path is checked to name that very file and removed. A
// writer that created the name a moment before it took its lock finds its
// file gone once it gets the lock, and creates it anew (see the constructor).
void RemoveWhenAbandoned(const std::string& path, const std::function<bool()>& stem_is_ours) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return;
  if (stem_is_ours && !stem_is_ours()) return;
  FileDescriptor file;
  if (LockFileAtPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, kNoWait, file) != FileLockResult::Held)
    return;
  // The name may have been given to another file since it was looked at:
  // what counts is the file that was opened.
  struct stat info {};
  if (::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1)
    ::unlink(path.c_str());
}

void RemoveAbandonedPendingFiles(const std::string& folder, std::string_view marker,
                                 const std::function<bool(std::string_view stem)>& stem_is_ours) {
  // The stem is asked only of a file of ours (see RemoveWhenAbandoned).
  ForEachTemporaryName(folder, marker, {}, [&](const std::string& path) {
    const std::string_view name = std::string_view(path).substr(folder.size() + 1);
    RemoveWhenAbandoned(path, [&] { return !stem_is_ours || stem_is_ours(TemporaryNameStem(name, marker)); });
  });
}

void SyncFolderOf(const std::string& path) {
  const FileDescriptor descriptor(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.Valid()) ::fsync(descriptor.Get());
}

}  // namespace platform
