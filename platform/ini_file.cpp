#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/ini_text.h"

namespace platform {

namespace {

// Owns one file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now, reporting whether the close succeeded.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// A temporary file that is removed unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : path_(target + ".tmp-XXXXXX") {
    descriptor_ = Descriptor(::mkostemp(path_.data(), O_CLOEXEC));
    if (!descriptor_.Valid()) path_.clear();
  }
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Valid() const { return descriptor_.Valid(); }
  int Get() const { return descriptor_.Get(); }
  bool Close() { return descriptor_.Close(); }
  bool RenameTo(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  Descriptor descriptor_;
};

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ReadWhole(int fd, std::string& content) {
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    content.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

enum class Lock { Held, Missing, Failed };

// Opens the file for writing and takes an exclusive flock on it. A writer
// that renamed a new file over the path while we waited leaves us holding the
// old one, so we open again until the locked file is the one at the path.
// Without create, a missing file gives Missing.
Lock LockFile(const std::string& path, bool create, Descriptor& fd) {
  for (;;) {
    fd = Descriptor(::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600));
    if (!fd.Valid()) return (!create && errno == ENOENT) ? Lock::Missing : Lock::Failed;
    while (::flock(fd.Get(), LOCK_EX) != 0) {
      if (errno != EINTR) return Lock::Failed;
    }
    struct stat locked {};
    struct stat current {};
    if (::fstat(fd.Get(), &locked) != 0) return Lock::Failed;
    if (::stat(path.c_str(), &current) == 0) {
      if (current.st_dev == locked.st_dev && current.st_ino == locked.st_ino) return Lock::Held;
    } else if (errno != ENOENT) {
      return Lock::Failed;
    }
  }
}

void SyncFolder(const std::string& path) {
  const Descriptor folder(
      ::open(std::filesystem::path(path).parent_path().string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());
}

bool Replace(const std::string& path, int lockedFd, const std::string& content) {
  struct stat old {};
  if (::fstat(lockedFd, &old) != 0) return false;
  TemporaryFile temporary(path);
  if (!temporary.Valid()) return false;
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    // A privileged writer hands the file back to its owner; others cannot.
    if (::fchown(temporary.Get(), old.st_uid, old.st_gid) != 0 && ::geteuid() == 0) return false;
  }
  if (::fchmod(temporary.Get(), old.st_mode & 07777) != 0) return false;
  if (!WriteAll(temporary.Get(), content) || ::fsync(temporary.Get()) != 0) return false;
  if (!temporary.Close() || !temporary.RenameTo(path)) return false;
  SyncFolder(path);
  return true;
}

// Runs edit on the file's text under the lock and writes the result back when
// edit reports a change.
bool Rewrite(const std::string& requested, bool create, const std::function<bool(IniText&)>& edit) {
  const std::string path = RewriteTarget(requested);
  Descriptor fd;
  switch (LockFile(path, create, fd)) {
    case Lock::Held:
      break;
    case Lock::Missing:
      return true;
    case Lock::Failed:
      return false;
  }
  std::string content;
  if (!ReadWhole(fd.Get(), content)) return false;
  IniText text(content);
  if (!edit(text)) return true;
  return Replace(path, fd.Get(), text.Content());
}

IniText Load(const std::string& path) { return IniText(ReadWhole(path).value_or(std::string())); }

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::Read(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const {
  std::string value = Load(path_).Value(section, key).value_or(defaultValue);
  if (value.size() > IniValueLimit) value.resize(IniValueLimit);
  return value;
}

bool IniFile::Write(const std::string& section, const std::string& key, const std::string& value) const {
  if (!IsLineSafe(section) || !IsLineSafe(key) || !IsLineSafe(value)) return false;
  if (!IsKeySafe(key)) return false;
  return Rewrite(path_, true, [&](IniText& text) {
    text.SetValue(section, key, value);
    return true;
  });
}

bool IniFile::EraseSection(const std::string& section) const {
  return Rewrite(path_, false, [&](IniText& text) { return text.EraseSection(section); });
}

std::vector<std::string> IniFile::SectionNames() const { return Load(path_).SectionNames(); }

bool IniFile::SectionExists(const std::string& section) const { return Load(path_).HasKeys(section); }

}  // namespace platform
