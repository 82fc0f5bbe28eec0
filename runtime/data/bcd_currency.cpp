#include "runtime/data/bcd_currency.h"

#include "runtime/convert_error.h"

namespace runtime {

namespace {

[[noreturn]] void Overflow() { throw EConvertError("BCD overflow"); }

// amount := amount * 10 + digit, refused beyond the 64-bit range.
void AppendDigit(int64_t& amount, int digit) {
  if (__builtin_mul_overflow(amount, 10, &amount) || __builtin_add_overflow(amount, digit, &amount)) {
    Overflow();
  }
}

}  // namespace

Currency BcdToCurrency(const TBcd& value) {
  const int places = value.SignSpecialPlaces & kBcdPlacesMask;
  if (value.Precision == 0 || places >= kBcdSpecialPlaces) return Currency();
  int64_t amount = 0;    // ten-thousandths, without the sign
  int remainder = 0;     // first dropped digit, 0-9
  bool beyond = false;   // a non-zero digit after the first dropped one
  const int whole_digits = value.Precision - places;
  for (int index = 0; index < value.Precision; ++index) {
    const int digit = BcdDigit(value, index);
    const int decimal = index - whole_digits + 1;  // 1 for the first decimal
    if (decimal <= 4) {
      AppendDigit(amount, digit);
    } else if (decimal == 5) {
      remainder = digit;
    } else if (digit != 0) {
      beyond = true;
    }
  }
  for (int missing = places; missing < 4; ++missing) {
    AppendDigit(amount, 0);
  }
  const bool round_up = remainder > 5 || (remainder == 5 && (beyond || amount % 2 != 0));
  if (round_up && __builtin_add_overflow(amount, 1, &amount)) Overflow();
  if ((value.SignSpecialPlaces & kBcdNegative) != 0) amount = -amount;
  return Currency::FromRaw(amount);
}

TBcd CurrencyToBcd(Currency value) { return StrToBcd(value.ToString()); }

}  // namespace runtime
