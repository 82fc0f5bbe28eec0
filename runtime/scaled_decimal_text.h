#pragma once
// The text of a scaled integer: `value` / 10^`scale` written exactly with
// `separator`, trailing fractional zeros dropped and a bare separator with
// them; 0 is "0"; a scale of 0 or less gives the integer's own digits.
// (2, 12345) gives 123.45, (2, 100) gives 1, (3, -5) gives -0.005.
#include <cstdint>
#include <string>

namespace runtime {

std::string ScaledDecimalText(int64_t value, int scale, char separator);

}  // namespace runtime
