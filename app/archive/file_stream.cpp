/*
 * Wraps a descriptor with its file name and a byte position, and raises EStreamError with the
 * system's reason on failure. Streams from CreateNew hold a pending file instead of a descriptor.
 * File() picks whichever one is in use, so reads, writes and Close work the same on both.
 */
#include "app/archive/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/regular_file.h"

namespace app {

namespace {

[[noreturn]] void Raise(const char* what, const std::string& file_name, int reason) {
  throw EStreamError(std::string(what) + " \"" + file_name + "\". " + std::strerror(reason));
}

// Uses lstat, so a dangling symbolic link counts as existing; any error other than ENOENT, such as
// a denied search, counts as existing too.
bool Exists(const std::string& file_name) {
  struct stat info {};
  return ::lstat(file_name.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

FileStream::FileStream(std::string file_name, platform::FileDescriptor file)
    : file_name_(std::move(file_name)), file_(std::move(file)) {}

FileStream::~FileStream() = default;

const platform::FileDescriptor& FileStream::File() const { return pending_ ? pending_->File() : file_; }

FileStream FileStream::OpenRead(const std::string& file_name) {
  std::string reason;
  platform::FileDescriptor file = platform::OpenRegularFile(file_name, O_RDONLY, 0, reason);
  if (!file.Valid()) throw EStreamError("Cannot open file \"" + file_name + "\". " + reason);
  return FileStream(file_name, std::move(file));
}

FileStream FileStream::Create(const std::string& file_name, const FileStream& source) {
  // Opened without truncation, so the same-file check below can refuse before any byte of the
  // source is lost.
  platform::FileDescriptor file(::open(file_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!file.Valid()) Raise("Cannot create file", file_name, errno);
  struct stat target {}, read {};
  if (::fstat(file.Get(), &target) != 0 || ::fstat(source.File().Get(), &read) != 0)
    Raise("Cannot create file", file_name, errno);
  // The same device and inode means the output is the file being read, even under another name or
  // link.
  if (target.st_dev == read.st_dev && target.st_ino == read.st_ino)
    throw EStreamError("Cannot create file \"" + file_name + "\". It is the file being read");
  // Only regular files are truncated; a device or pipe is written as it is.
  if (S_ISREG(target.st_mode) && ::ftruncate(file.Get(), 0) != 0) Raise("Cannot create file", file_name, errno);
  return FileStream(file_name, std::move(file));
}

FileStream FileStream::Over(const std::string& file_name, platform::FileDescriptor file) {
  return FileStream(file_name, std::move(file));
}

FileStream FileStream::CreateNew(const std::string& file_name, const std::string& temporary_pattern) {
  if (Exists(file_name)) Raise("Cannot create file", file_name, EEXIST);
  auto pending = std::make_unique<platform::PendingFile>(file_name, temporary_pattern, 0640);
  if (!pending->Valid()) Raise("Cannot create file", file_name, errno);
  FileStream stream(file_name, platform::FileDescriptor());
  stream.pending_ = std::move(pending);
  return stream;
}

size_t FileStream::Read(void* buffer, size_t count) {
  const ssize_t got = File().ReadFull(buffer, count);
  if (got < 0) Raise("Cannot read file", file_name_, errno);
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

size_t FileStream::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  // Leaves position_ alone, which lets the block compressor read blocks ahead and then Seek to the
  // end of the last one written.
  const ssize_t got = File().ReadFullAt(static_cast<off_t>(offset), buffer, count);
  if (got < 0) Raise("Cannot read file", file_name_, errno);
  return static_cast<size_t>(got);
}

void FileStream::Seek(uint64_t offset) {
  if (::lseek(File().Get(), static_cast<off_t>(offset), SEEK_SET) < 0) Raise("Cannot read file", file_name_, errno);
  position_ = offset;
}

void FileStream::WriteBuffer(const void* buffer, size_t count) {
  if (!File().WriteAll(buffer, count)) Raise("Cannot write file", file_name_, errno);
  position_ += count;
}

uint64_t FileStream::Size() const {
  struct stat info {};
  // A failed stat gives 0, which the progress adapter shows as 100%.
  if (::fstat(File().Get(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void FileStream::Close() {
  if (pending_) {
    // Moved out first, so the pending file is released at the end of this call whether or not the
    // commit succeeds; a second Close then finds nothing to do.
    const std::unique_ptr<platform::PendingFile> pending = std::move(pending_);
    // EEXIST means a file of that name appeared after CreateNew, so it is reported as a create
    // error.
    if (!pending->Commit(false)) Raise(errno == EEXIST ? "Cannot create file" : "Cannot write file", file_name_, errno);
    return;
  }
  if (file_.Valid() && !file_.Close()) Raise("Cannot write file", file_name_, errno);
}

}  // namespace app
