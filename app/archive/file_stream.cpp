#include "app/archive/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace app {

namespace {

std::string FileError(const char* what, const std::string& fileName, const std::string& reason) {
  return std::string(what) + " \"" + fileName + "\". " + reason;
}

}  // namespace

FileStream FileStream::OpenRead(const std::string& fileName) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EStreamError(FileError("Cannot open file", fileName, std::strerror(errno)));
  FileStream stream(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EStreamError(FileError("Cannot open file", fileName, std::strerror(errno)));
  if (S_ISDIR(info.st_mode)) throw EStreamError(FileError("Cannot open file", fileName, std::strerror(EISDIR)));
  return stream;
}

FileStream FileStream::Create(const std::string& fileName, const FileStream& source) {
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw EStreamError(FileError("Cannot create file", fileName, std::strerror(errno)));
  FileStream stream(fd);
  struct stat target {}, read {};
  if (::fstat(fd, &target) != 0 || ::fstat(source.fd_, &read) != 0)
    throw EStreamError(FileError("Cannot create file", fileName, std::strerror(errno)));
  if (target.st_dev == read.st_dev && target.st_ino == read.st_ino)
    throw EStreamError(FileError("Cannot create file", fileName, "It is the file being read"));
  if (S_ISREG(target.st_mode) && ::ftruncate(fd, 0) != 0) throw EStreamError(FileError("Cannot create file", fileName, std::strerror(errno)));
  return stream;
}

FileStream::FileStream(FileStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), position_(other.position_) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = other.position_;
  }
  return *this;
}

FileStream::~FileStream() {
  if (fd_ >= 0) ::close(fd_);
}

size_t FileStream::Read(void* buffer, size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EStreamError("Stream read error");
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  position_ += done;
  return done;
}

size_t FileStream::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EStreamError("Stream read error");
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void FileStream::Seek(uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) throw EStreamError("Stream read error");
  position_ = offset;
}

void FileStream::WriteBuffer(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EStreamError("Stream write error");
    done += static_cast<size_t>(n);
    position_ += static_cast<uint64_t>(n);
  }
}

uint64_t FileStream::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void FileStream::Close() {
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) throw EStreamError("Stream write error");
}

}  // namespace app
