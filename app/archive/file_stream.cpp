#include "app/archive/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace app {

namespace {

[[noreturn]] void Raise(const char* what, const std::string& fileName, int reason) {
  throw EStreamError(std::string(what) + " \"" + fileName + "\". " + std::strerror(reason));
}

bool Exists(const std::string& fileName) {
  struct stat info {};
  return ::lstat(fileName.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

FileStream::FileStream(std::string fileName, platform::FileDescriptor file)
    : fileName_(std::move(fileName)), file_(std::move(file)) {}

FileStream::~FileStream() = default;

const platform::FileDescriptor& FileStream::File() const { return pending_ ? pending_->File() : file_; }

FileStream FileStream::OpenRead(const std::string& fileName) {
  platform::FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) Raise("Cannot open file", fileName, errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) Raise("Cannot open file", fileName, errno);
  if (S_ISDIR(info.st_mode)) Raise("Cannot open file", fileName, EISDIR);
  return FileStream(fileName, std::move(file));
}

FileStream FileStream::Create(const std::string& fileName, const FileStream& source) {
  platform::FileDescriptor file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!file.Valid()) Raise("Cannot create file", fileName, errno);
  struct stat target {}, read {};
  if (::fstat(file.Get(), &target) != 0 || ::fstat(source.File().Get(), &read) != 0)
    Raise("Cannot create file", fileName, errno);
  if (target.st_dev == read.st_dev && target.st_ino == read.st_ino)
    throw EStreamError("Cannot create file \"" + fileName + "\". It is the file being read");
  if (S_ISREG(target.st_mode) && ::ftruncate(file.Get(), 0) != 0) Raise("Cannot create file", fileName, errno);
  return FileStream(fileName, std::move(file));
}

FileStream FileStream::CreateNew(const std::string& fileName, const std::string& temporaryPattern) {
  if (Exists(fileName)) Raise("Cannot create file", fileName, EEXIST);
  auto pending = std::make_unique<platform::PendingFile>(fileName, temporaryPattern);
  if (!pending->Valid()) Raise("Cannot create file", fileName, errno);
  FileStream stream(fileName, platform::FileDescriptor());
  stream.pending_ = std::move(pending);
  return stream;
}

size_t FileStream::Read(void* buffer, size_t count) {
  const ssize_t got = File().ReadFull(buffer, count);
  if (got < 0) Raise("Cannot read file", fileName_, errno);
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

size_t FileStream::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  const ssize_t got = File().ReadFullAt(static_cast<off_t>(offset), buffer, count);
  if (got < 0) Raise("Cannot read file", fileName_, errno);
  return static_cast<size_t>(got);
}

void FileStream::Seek(uint64_t offset) {
  if (::lseek(File().Get(), static_cast<off_t>(offset), SEEK_SET) < 0) Raise("Cannot read file", fileName_, errno);
  position_ = offset;
}

void FileStream::WriteBuffer(const void* buffer, size_t count) {
  if (!File().WriteAll(buffer, count)) Raise("Cannot write file", fileName_, errno);
  position_ += count;
}

uint64_t FileStream::Size() const {
  struct stat info {};
  if (::fstat(File().Get(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void FileStream::Close() {
  if (pending_) {
    const std::unique_ptr<platform::PendingFile> pending = std::move(pending_);
    if (!pending->Commit(false)) Raise(errno == EEXIST ? "Cannot create file" : "Cannot write file", fileName_, errno);
    return;
  }
  if (file_.Valid() && !file_.Close()) Raise("Cannot write file", fileName_, errno);
}

}  // namespace app
