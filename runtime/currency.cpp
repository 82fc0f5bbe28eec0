/*
 * Converts long double amounts to currency and formats currency as text with four fixed decimals.
 */
#include "runtime/currency.h"

#include <cmath>

#include "runtime/convert_error.h"
#include "runtime/format_settings.h"
#include "runtime/scaled_decimal_text.h"

namespace runtime {

Currency Currency::FromExtended(long double value) {
  // nearbyint follows the current rounding mode, by default to nearest with halves to even:
  // 0.00005 scales to 0.5 and becomes 0.
  long double scaled = std::nearbyint(value * kScale);
  // 2^63 is exactly representable; every amount below it in magnitude fits.
  constexpr long double kLimit = 9223372036854775808.0L;
  // The negated test also refuses NaN, since every comparison with NaN is false.
  if (!(scaled < kLimit && scaled >= -kLimit)) throw EConvertError("Currency value out of range");
  return Currency(static_cast<int64_t>(scaled));
}

std::string Currency::ToString() const {
  return ScaledDecimalText(raw_, 4, FormatSettings.DecimalSeparator);
}

}  // namespace runtime
