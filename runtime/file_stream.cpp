/*
 * Wraps a POSIX file descriptor opened by the constructor according to the mode and closed by the
 * destructor. Read and Write loop until the count is done, retrying calls interrupted by a signal,
 * and return how many bytes moved. Seek and SetSize map onto lseek and ftruncate and raise
 * EStreamError on failure.
 */
#include "runtime/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace runtime {

TFileStream::TFileStream(const std::string& path, TFileMode mode) {
  if (mode == TFileMode::fmCreate) {
    // O_CLOEXEC keeps the descriptor from passing to programs started by exec; the mode bits 0644
    // are further limited by the process umask.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EStreamError("Cannot create file \"" + path + "\"");
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EStreamError("Cannot open file \"" + path + "\"");
  }
}

TFileStream::~TFileStream() { ::close(fd_); }

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t part = ::read(fd_, bytes + done, static_cast<size_t>(count - done));
    if (part < 0 && errno == EINTR) continue;
    // A read of 0 bytes is the end of the file, so Read then returns fewer bytes than asked; an
    // error other than EINTR stops it the same way.
    if (part <= 0) break;
    done += part;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t part = ::write(fd_, bytes + done, static_cast<size_t>(count - done));
    if (part < 0 && errno == EINTR) continue;
    // A failed or zero-byte write ends the loop, and the count written so far is returned.
    if (part <= 0) break;
    done += part;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : (origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END);
  // The result is the new position counted from the file's start, whatever the origin.
  off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) throw EStreamError("Stream seek error");
  return position;
}

void TFileStream::SetSize(int64_t size) {
  // A negative size is refused before ftruncate is called; ftruncate can also lengthen the file,
  // which reads back as zero bytes.
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EStreamError("Stream write error");
}

}  // namespace runtime
