#pragma once
// A stream over a block of memory that it owns and grows as it is written.
#include <cstddef>
#include <vector>

#include "runtime/stream.h"

namespace runtime {

class TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Keeps the position, also when it now lies past the end.
  void SetSize(int64_t size) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

  const std::byte* Memory() const { return data_.data(); }
  std::byte* Memory() { return data_.data(); }
  // Empty, position 0.
  void Clear();
  // The whole source from its start; position 0 afterwards.
  void LoadFromStream(TStream& source);
  // The whole content, written at the target's position.
  void SaveToStream(TStream& target);

 private:
  std::vector<std::byte> data_;
  int64_t position_ = 0;
};

}  // namespace runtime
