/*
 * Builds whole-buffer reads and writes, sizing and copying on top of a descendant's Read, Write
 * and Seek.
 */
#include "runtime/stream.h"

#include <algorithm>
#include <vector>

namespace runtime {

int64_t TStream::Size() {
  // Measures by seeking to the end and back, so the position is unchanged afterwards.
  int64_t position = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t kChunk = 64 * 1024;
  // Copies through one buffer of at most 64 KiB, sized down to the count when that is smaller. A
  // short read or write throws partway, and the bytes already copied stay written.
  std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kChunk)));
  int64_t copied = 0;
  while (copied < count) {
    int64_t part = std::min(count - copied, kChunk);
    source.ReadBuffer(buffer.data(), part);
    WriteBuffer(buffer.data(), part);
    copied += part;
  }
  return copied;
}

}  // namespace runtime
