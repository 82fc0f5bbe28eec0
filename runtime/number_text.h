#pragma once
// Numbers as text, with the locale's decimal separator (FormatSettings).
//
// FloatToStr writes at most 15 significant digits, in plain notation unless
// the exponent is below -4 or 15 and above (then 1.5E20, 1E-5), and the
// texts "NAN", "INF", "-INF". The readers skip blanks (codes up to 32)
// around the number and raise EConvertError ("'x' is not a valid integer
// value", "... floating point value") for anything else.
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

std::string FloatToStr(long double value);

bool TryStrToInt64(std::string_view text, int64_t& value);
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
// An optional sign, digits with at most one decimal separator, and an
// optional exponent ("E", sign, digits).
bool TryStrToFloat(std::string_view text, long double& value);
long double StrToFloat(std::string_view text);

}  // namespace runtime
