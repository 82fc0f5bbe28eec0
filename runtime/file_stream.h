#pragma once
// A stream over a file of the file system. fmCreate makes the file (or
// empties an existing one) for reading and writing; fmOpenRead opens an
// existing file for reading only. A file that cannot be opened raises
// EStreamError "Cannot create file "<path>"" or "Cannot open file "<path>"";
// the file is closed when the stream goes.
#include <string>

#include "runtime/stream.h"

namespace runtime {

enum class TFileMode { fmCreate, fmOpenRead };

class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  // Fewer bytes than asked when the file system refuses the rest.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // "Stream write error" when the file cannot take the size.
  void SetSize(int64_t size) override;

 private:
  int fd_;
};

}  // namespace runtime
