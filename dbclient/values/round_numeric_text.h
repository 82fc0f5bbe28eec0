#pragma once
// Rounding a number in text form, without binary arithmetic.
#include <string>
#include <string_view>

namespace dbclient {

// `text` (an optional sign, digits, optionally the locale's decimal
// separator and more digits) rounded to `decimals` places, a half away from
// zero: 1.2049 to 2 gives 1.20, -0.04 to 1 gives -0.0, 1.25 to 1 gives 1.3,
// 9.6 to 0 gives 10. Zeros that a carry leaves at the end of the decimals
// are dropped, with the separator when none remain (1.196 to 2 gives 1.2,
// 9.96 to 1 gives 10). Text with no more decimals than asked is returned
// unchanged. Anything that is no such number raises runtime::EConvertError.
std::string RoundNumericText(std::string_view text, int decimals);

// Whether `text` has the shape above.
bool IsNumericText(std::string_view text);

}  // namespace dbclient
