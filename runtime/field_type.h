#pragma once
// The kinds of value a field holds, as far as the SQL layer names them.
#include <cstdint>

namespace runtime {

enum TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftFloat,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBoolean,
  ftBlob,
  ftMemo,
  ftBytes,
};

}  // namespace runtime
