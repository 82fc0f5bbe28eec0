/*
 * A growable byte vector and a read/write position. Reads copy from the position up to the end,
 * and writes grow the vector as needed. Seek and SetSize may leave the position past the end, and
 * later reads and writes take that into account.
 */
#include "runtime/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace runtime {

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // The position may lie past the end after Seek or SetSize, so what is left to read is clamped at
  // 0; a negative count also reads nothing.
  int64_t available = std::max<int64_t>(0, Size() - position_);
  int64_t moved = std::clamp<int64_t>(count, 0, available);
  if (moved > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(moved));
  position_ += moved;
  return moved;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end = position_ + count;
  // Writing past the end zero-fills the gap: at position 10 of a 4-byte stream, writing 3 bytes
  // makes 13 bytes with bytes 4 to 9 zero.
  if (end > Size()) data_.resize(static_cast<std::size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : (origin == TSeekOrigin::soCurrent ? position_ : Size());
  // Seeking past the end is allowed; only a position below 0 is refused.
  if (base + offset < 0) throw EStreamError("Stream seek error");
  position_ = base + offset;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream write error");
  data_.resize(static_cast<std::size_t>(size));
}

void TMemoryStream::Clear() {
  data_.clear();
  // Asks the vector to give back its memory as well.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  SetSize(size);
  // The size is taken after the source is rewound, so the whole source is loaded whatever its
  // position was.
  if (size > 0) source.ReadBuffer(data_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) {
  // An empty stream writes nothing to the target.
  if (!data_.empty()) target.WriteBuffer(data_.data(), Size());
}

}  // namespace runtime
