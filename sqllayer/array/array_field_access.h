#pragma once
// What an array column's field offers to TVdArray: the bytes it holds (the
// first 8 are the array identifier) and a way to store new ones.
#include <cstdint>

namespace sqllayer {

class TArrayFieldAccess {
 public:
  virtual ~TArrayFieldAccess() = default;
  // The number of bytes the field's data holds.
  virtual int32_t DataSize() const = 0;
  // Copies DataSize() bytes into `buffer`; false (nothing copied) when the
  // field is null.
  virtual bool GetNativeData(void* buffer) const = 0;
  // Stores DataSize() bytes from `buffer` as the field's data.
  virtual void SetNativeData(const void* buffer) = 0;
};

}  // namespace sqllayer
