/*
 * Implements the descriptor owner. A move hands the descriptor over and leaves -1 behind, so only
 * one object closes it. The read and write loops retry EINTR and continue after short transfers.
 * ReadToEnd reads through ReadFull in 64 KiB chunks.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // The old descriptor is closed before the new one is taken, so it is not leaked.
    // Self-assignment is skipped so the descriptor is not closed under itself.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileDescriptor::Close() {
  // A close that a signal interrupts has still released the descriptor on
  // Linux, so it is never repeated.
  return ::close(std::exchange(fd_, -1)) == 0;
}

bool FileDescriptor::WriteAll(const void* data, std::size_t count) const {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that returns zero for a nonzero count would loop forever, so it is reported as a
    // full disk.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

ssize_t FileDescriptor::ReadFull(void* buffer, std::size_t count) const {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t FileDescriptor::ReadFullAt(off_t offset, void* buffer, std::size_t count) const {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool FileDescriptor::ReadToEnd(std::string& text) const {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ReadFull(buffer, sizeof buffer);
    if (n < 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
    // A short chunk means ReadFull reached the end of the file. A file whose size is a multiple of
    // 65536 costs one more read, which returns 0.
    if (static_cast<std::size_t>(n) < sizeof buffer) return true;
  }
}

}  // namespace platform
