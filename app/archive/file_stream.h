#pragma once
// A file opened for reading or created for writing, closed when the object
// dies. Reads fill the buffer unless the end of the file comes first; writes
// store everything or fail. Errors raise EStreamError with the texts
// "Cannot open file "<name>". <reason>", "Cannot create file "<name>". <reason>",
// "Stream read error" and "Stream write error".
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace app {

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileStream {
 public:
  // Opens an existing file (not a folder) for reading, positioned at its start.
  static FileStream OpenRead(const std::string& fileName);
  // Creates fileName for writing, replacing any file of that name. Refuses,
  // before changing anything, when fileName is the very file `source` reads.
  static FileStream Create(const std::string& fileName, const FileStream& source);

  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream();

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
  // Closes the file; a write error that the system reports only now raises
  // "Stream write error".
  void Close();

 private:
  explicit FileStream(int fd) : fd_(fd) {}

  int fd_ = -1;
  uint64_t position_ = 0;
};

}  // namespace app
