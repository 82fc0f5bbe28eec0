#pragma once
// A scaled 64-bit integer as exact text: `value` / 10^`scale` with
// `separator`, trailing fractional zeros dropped ((2, 12345) gives 123.45,
// (2, 100) gives 1, (3, -5) gives -0.005, (0, 42) gives 42, 0 gives 0).
#include <cstdint>
#include <string>

#include "runtime/scaled_decimal_text.h"

namespace dbclient {

inline std::string ScaledInt64ToText(int scale, char separator, int64_t value) {
  return runtime::ScaledDecimalText(value, scale, separator);
}

}  // namespace dbclient
