#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/ini_text.h"
#include "platform/pending_file.h"

namespace platform {

namespace {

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

std::optional<std::string> ReadWhole(const std::string& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string content;
  if (!fd.Valid() || !fd.ReadToEnd(content)) return std::nullopt;
  return content;
}

// Overwrites the locked file itself with content and cuts it to that length.
bool WriteInPlace(const FileDescriptor& locked, const std::string& content) {
  return ::lseek(locked.Get(), 0, SEEK_SET) == 0 && locked.WriteAll(content) &&
         ::ftruncate(locked.Get(), static_cast<off_t>(content.size())) == 0 && ::fsync(locked.Get()) == 0;
}

bool Replace(const std::string& path, const FileDescriptor& locked, const std::string& content) {
  struct stat old {};
  if (::fstat(locked.Get(), &old) != 0) return false;
  PendingFile replacement(path, path + ".tmp-XXXXXX", 0600);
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
  FileDescriptor fd;
  switch (LockFileAtPath(path, O_RDWR | (create ? O_CREAT : 0), 0600, true, fd)) {
    case FileLockResult::Held:
      break;
    case FileLockResult::Missing:
      return true;
    case FileLockResult::Busy:
    case FileLockResult::Failed:
      return false;
  }
  std::string content;
  if (!fd.ReadToEnd(content)) return false;
  IniText text(content);
  if (!edit(text)) return true;
  return Replace(path, fd, text.Content());
}

}  // namespace

IniValues::IniValues(std::string_view content) : text_(content) {}

std::string IniValues::Read(const std::string& section, const std::string& key,
                            const std::string& default_value) const {
  std::string value = text_.Value(section, key).value_or(default_value);
  if (value.size() > IniValueLimit) value.resize(IniValueLimit);
  return value;
}

bool IniValues::SectionExists(const std::string& section) const { return text_.HasKeys(section); }

std::vector<std::string> IniValues::SectionNames() const { return text_.SectionNames(); }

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
  FileDescriptor fd;
  return LockFileAtPath(path, O_RDWR | O_CREAT, 0600, true, fd) == FileLockResult::Held;
}

std::vector<std::string> IniFile::SectionNames() const { return ReadAll().SectionNames(); }

bool IniFile::SectionExists(const std::string& section) const { return ReadAll().SectionExists(section); }

}  // namespace platform
