#pragma once
// A file opened for reading or created for writing, closed when the object
// dies. Reads fill the buffer unless the end of the file comes first; writes
// store everything or fail. Errors raise EStreamError naming the file and the
// system's reason: "Cannot open file "<name>". <reason>", "Cannot create file
// "<name>". <reason>", "Cannot read file "<name>". <reason>" and "Cannot write
// file "<name>". <reason>".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/pending_file.h"

namespace app {

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileStream {
 public:
  // Opens the regular file of that name for reading, positioned at its
  // start, at once and never the target of a symbolic link nor anything but a
  // regular file (platform/regular_file.h): "Cannot open file "<name>". It is
  // a symbolic link" (or "It is not a regular file", "Is a directory").
  static FileStream OpenRead(const std::string& file_name);
  // Creates file_name for writing, replacing any file of that name. Refuses,
  // before changing anything, when file_name is the very file `source` reads.
  static FileStream Create(const std::string& file_name, const FileStream& source);
  // A stream writing to (or reading from) file, already open, from its
  // current position on: a file that its caller created and holds, which is
  // never opened by its name again.
  static FileStream Over(const std::string& file_name, platform::FileDescriptor file);
  // A new file that appears as file_name only when Close() succeeds: until
  // then it is written under the temporary name temporary_pattern (in the
  // same folder, "XXXXXX" at its end made unique), and a stream that dies
  // unclosed removes it. Refuses a file_name that exists, now or at Close().
  // The file gets read and write for its owner and read for its group as the
  // umask allows; nothing for others whatever the umask.
  static FileStream CreateNew(const std::string& file_name, const std::string& temporary_pattern);

  FileStream(FileStream&& other) noexcept = default;
  FileStream& operator=(FileStream&& other) noexcept = default;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream();

  const std::string& FileName() const { return file_name_; }
  // Reads up to count bytes; fewer only at the end of the file, 0 there.
  size_t Read(void* buffer, size_t count);
  // Reads up to count bytes from offset on, as Read does, without moving the
  // position; safe to call from another thread while this one uses the stream.
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
  // Moves the position to offset, where the next Read starts.
  void Seek(uint64_t offset);
  // Writes all count bytes.
  void WriteBuffer(const void* buffer, size_t count);
  // Bytes read or written so far.
  uint64_t Position() const { return position_; }
  // The file's current size.
  uint64_t Size() const;
  // Closes the file, raising a write error that the system reports only now.
  // A new file is first flushed to disk and then moved to its name.
  void Close();

 private:
  FileStream(std::string file_name, platform::FileDescriptor file);
  const platform::FileDescriptor& File() const;

  std::string file_name_;
  platform::FileDescriptor file_;
  std::unique_ptr<platform::PendingFile> pending_;
  uint64_t position_ = 0;
};

}  // namespace app
