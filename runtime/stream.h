#pragma once
// The stream base: a position and a size over bytes that a descendant keeps.
// Read and Write move the position by what they moved; Seek accepts any
// position of 0 or more (a later write past the end fills the gap with
// zeros in a memory stream). ReadBuffer and WriteBuffer move all or raise
// EStreamError "Stream read error" / "Stream write error".
#include <cstdint>
#include <stdexcept>

namespace runtime {

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // The new position; a target before the start raises EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t size) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from the source's position, or with a count of 0
  // the whole source from its start; returns the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

}  // namespace runtime
