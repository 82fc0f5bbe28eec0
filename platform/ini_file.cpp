#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/ini_text.h"
#include "platform/lock_holders.h"
#include "platform/path_folder.h"
#include "platform/pending_file.h"
#include "platform/regular_file.h"

namespace platform {

namespace {

constexpr std::string_view kTemporaryMarker = ".tmp-";

bool IsLineSafe(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// A key that its line reads back as: not empty once trimmed, without "=", and
// not beginning like a comment (";", "#") or a section header ("[") would;
// such a line would hide the value or split the section.
bool IsKeySafe(const std::string& key) {
  const std::size_t first = key.find_first_not_of(" \t");
  return first != std::string::npos && key.find('=') == std::string::npos &&
         std::string_view(";#[").find(key[first]) == std::string_view::npos;
}

// The file to rewrite: a symbolic link stays and its target is rewritten.
std::string RewriteTarget(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const auto target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
}

std::string TooLarge() { return "it is larger than " + std::to_string(IniFileSizeLimit >> 20) + " MiB"; }

// Refuses what no INI file is: a pipe, socket or device, or a file beyond the
// size limit. A folder fails to open for writing and reads as empty. name is
// the path as the caller gave it.
void RefuseUnlessIniLike(const std::string& name, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return;
  if (!S_ISREG(info.st_mode)) throw IniFileRefused(name, "it is not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > IniFileSizeLimit) throw IniFileRefused(name, TooLarge());
}

// Looks at what path names before it is opened, so that a device in its place
// is never opened; a missing file passes.
void RefuseByName(const std::string& name, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) RefuseUnlessIniLike(name, info);
}

// Opens the file that path names for flags, through a link as the settings
// file may be one, only when it is a regular file and without waiting; a
// pipe or device put in its place since RefuseByName looked is refused as
// RefuseByName does. When it fails, errno tells why.
FileDescriptor OpenIniFile(const std::string& name, const std::string& path, int flags) {
  std::string reason;
  FileDescriptor fd = OpenRegularFileThroughLinks(path, flags, 0600, reason);
  if (!fd.Valid()) {
    const int error = errno;
    RefuseByName(name, path);
    errno = error;
  }
  return fd;
}

// Looks at what was opened, which may have been put in the file's place
// meanwhile; false when that cannot be told.
bool RefuseOpened(const std::string& name, const FileDescriptor& fd) {
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return false;
  RefuseUnlessIniLike(name, info);
  return true;
}

// Appends the rest of the file to content; false on a read error. A file that
// grew beyond the size limit since it was looked at is refused.
bool ReadLimited(const std::string& name, const FileDescriptor& fd, std::string& content) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = fd.ReadFull(buffer, sizeof buffer);
    if (count < 0) return false;
    if (content.size() + static_cast<std::size_t>(count) > IniFileSizeLimit) throw IniFileRefused(name, TooLarge());
    content.append(buffer, static_cast<std::size_t>(count));
    if (static_cast<std::size_t>(count) < sizeof buffer) return true;
  }
}

// The files whose lock another process kept through a whole wait of this
// process, by device and inode: a holder that never lets go costs one wait,
// not one per call. A file leaves the list once its lock is taken.
class UnyieldingLocks {
 public:
  bool Contains(const struct stat& file) {
    const std::lock_guard<std::mutex> guard(mutex_);
    return files_.count({file.st_dev, file.st_ino}) != 0;
  }
  void Record(const struct stat& file, bool yielded) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (yielded) files_.erase({file.st_dev, file.st_ino});
    else files_.insert({file.st_dev, file.st_ino});
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<dev_t, ino_t>> files_;
};

UnyieldingLocks& Unyielding() {
  static UnyieldingLocks locks;
  return locks;
}

// How long to wait for the lock of the file that path names now.
std::chrono::milliseconds WaitFor(const std::string& path, std::chrono::milliseconds wait) {
  struct stat file {};
  return ::stat(path.c_str(), &file) == 0 && Unyielding().Contains(file) ? kNoWait : wait;
}

// Records whether the lock of the file that path names now was had.
void RecordLock(const std::string& path, bool had) {
  struct stat file {};
  if (::stat(path.c_str(), &file) == 0) Unyielding().Record(file, had);
}

std::string HeldBy(const std::string& holders) {
  return "its lock is held by " + (holders.empty() ? std::string("another process") : holders);
}

// The file's content under a shared lock, so that a rewrite in place is
// never seen half done. Without blocking on a pipe and without making a
// terminal ours; a file system without locks is read all the same, and so is
// a file whose lock another process holds beyond the wait: our writers hold
// it for a moment only, and none of them writes while another holds it.
std::optional<std::string> ReadWhole(const std::string& path) {
  RefuseByName(path, path);
  const FileDescriptor fd = OpenIniFile(path, path, O_RDONLY);
  if (!fd.Valid() || !RefuseOpened(path, fd)) return std::nullopt;
  const bool had = LockWithin(fd.Get(), LOCK_SH, WaitFor(path, IniReadLockWait));
  if (had || errno == EWOULDBLOCK) RecordLock(path, had);
  std::string content;
  if (!ReadLimited(path, fd, content)) return std::nullopt;
  return content;
}

// Removes the temporary files of path that writers killed while writing
// left behind; called under the file's lock, which every writer of the file
// holds for as long as its own temporary file exists.
void RemoveLeftovers(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  RemoveAbandonedPendingFiles(FolderOf(path), kTemporaryMarker, [&](std::string_view stem) { return stem == name; });
}

// Overwrites the locked file itself with content and cuts it to that length.
bool WriteInPlace(const FileDescriptor& locked, const std::string& content) {
  return ::lseek(locked.Get(), 0, SEEK_SET) == 0 && locked.WriteAll(content) &&
         ::ftruncate(locked.Get(), static_cast<off_t>(content.size())) == 0 && ::fsync(locked.Get()) == 0;
}

bool Replace(const std::string& path, const FileDescriptor& locked, const std::string& content) {
  struct stat old {};
  if (::fstat(locked.Get(), &old) != 0) return false;
  RemoveLeftovers(path);
  PendingFile replacement(path, path + std::string(kTemporaryMarker) + "XXXXXX", 0600);
  if (!replacement.Valid()) {
    // A folder that takes no new file may still hold a file we can write.
    return (errno == EACCES || errno == EPERM) && WriteInPlace(locked, content);
  }
  const int fd = replacement.File().Get();
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    // A privileged writer hands the file back to its owner; others cannot.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::geteuid() == 0) return false;
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  return replacement.File().WriteAll(content) && replacement.Commit(true);
}

// Runs edit on the file's text under the lock and writes the result back when
// edit reports a change.
bool Rewrite(const std::string& requested, bool create, const std::function<bool(IniText&)>& edit) {
  const std::string path = RewriteTarget(requested);
  RefuseByName(requested, path);
  FileDescriptor fd;
  const int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | (create ? O_CREAT : 0);
  switch (LockFileAtPath(path, flags, 0600, WaitFor(path, IniWriteLockWait), fd)) {
    case FileLockResult::Held:
      RecordLock(path, true);
      break;
    case FileLockResult::Missing:
      return true;
    case FileLockResult::Busy:
      RecordLock(path, false);
      throw IniFileLocked(requested, LockHolders(path));
    case FileLockResult::Failed:
      return false;
  }
  if (!RefuseOpened(requested, fd)) return false;
  std::string content;
  if (!ReadLimited(requested, fd, content)) return false;
  IniText text(content);
  if (!edit(text)) return true;
  const std::string changed = text.Content();
  if (changed.size() > IniFileSizeLimit) {
    errno = EFBIG;
    return false;
  }
  return Replace(path, fd, changed);
}

}  // namespace

IniFileLocked::IniFileLocked(const std::string& path, const std::string& holders)
    : std::runtime_error("Cannot write the INI file \"" + path + "\": " + HeldBy(holders)),
      reason_(HeldBy(holders)) {}

IniFileRefused::IniFileRefused(const std::string& path, std::string reason)
    : std::runtime_error("Cannot use the INI file \"" + path + "\": " + reason), reason_(std::move(reason)) {}

IniValues::IniValues(std::string_view content) : text_(content) {}

std::string IniValues::Read(const std::string& section, const std::string& key,
                            const std::string& default_value) const {
  std::string value = text_.Value(section, key).value_or(default_value);
  if (value.size() > IniValueLimit) value.resize(IniValueLimit);
  return value;
}

bool IniValues::SectionExists(const std::string& section) const { return text_.HasKeys(section); }

std::vector<std::string> IniValues::SectionNames() const { return text_.SectionNames(); }

std::string IniValues::SpelledSectionName(const std::string& section) const {
  return text_.SpelledSectionName(section).value_or(std::string());
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniValues IniFile::ReadAll() const { return IniValues(ReadWhole(path_).value_or(std::string())); }

std::string IniFile::Read(const std::string& section, const std::string& key,
                          const std::string& default_value) const {
  return ReadAll().Read(section, key, default_value);
}

bool IniFile::Write(const std::string& section, const std::string& key, const std::string& value) const {
  if (!IsLineSafe(section) || !IsLineSafe(key) || !IsLineSafe(value) || !IsKeySafe(key)) {
    errno = EINVAL;
    return false;
  }
  return Rewrite(path_, true, [&](IniText& text) {
    text.SetValue(section, key, value);
    return true;
  });
}

bool IniFile::EraseSection(const std::string& section) const {
  return Rewrite(path_, false, [&](IniText& text) { return text.EraseSection(section); });
}

bool IniFile::CanWrite() const {
  const std::string path = RewriteTarget(path_);
  RefuseByName(path_, path);
  const FileDescriptor fd = OpenIniFile(path_, path, O_RDWR | O_CREAT);
  if (!fd.Valid() || !RefuseOpened(path_, fd)) return false;
  return LockWithin(fd.Get(), LOCK_EX, kNoWait) || errno == EWOULDBLOCK;
}

std::vector<std::string> IniFile::SectionNames() const { return ReadAll().SectionNames(); }

bool IniFile::SectionExists(const std::string& section) const { return ReadAll().SectionExists(section); }

}  // namespace platform
