#pragma once
// The one owner of an open file descriptor: closes it when it dies, and reads
// and writes whole buffers, retrying calls that a signal interrupted. Failing
// calls report false (or -1) and leave the reason in errno.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now, so that an error the system reports only at close is seen.
  bool Close();

  // Writes all count bytes.
  bool WriteAll(const void* data, std::size_t count) const;
  bool WriteAll(const std::string& text) const { return WriteAll(text.data(), text.size()); }
  // Reads up to count bytes, fewer only at the end of the file; -1 on error.
  ssize_t ReadFull(void* buffer, std::size_t count) const;
  // The same from offset on, leaving the file's position alone (threads may
  // read different parts of one file at once).
  ssize_t ReadFullAt(off_t offset, void* buffer, std::size_t count) const;
  // Appends everything from the current position to the end to text.
  bool ReadToEnd(std::string& text) const;

 private:
  int fd_;
};

}  // namespace platform
