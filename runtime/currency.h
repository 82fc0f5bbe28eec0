#pragma once
// A currency amount: a signed 64-bit count of ten-thousandths, so four
// decimal places are exact.
#include <compare>
#include <cstdint>
#include <string>

namespace runtime {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t ten_thousandths) { return Currency(ten_thousandths); }
  // The nearest amount, a half going to the even neighbour; EConvertError
  // when the amount lies outside the 64-bit range or is no number.
  static Currency FromExtended(long double value);

  constexpr int64_t Raw() const { return raw_; }
  long double ToExtended() const { return static_cast<long double>(raw_) / kScale; }
  double ToDouble() const { return static_cast<double>(ToExtended()); }
  // The amount with the locale's decimal separator, without trailing
  // fractional zeros: 12.34, 12, -0.5.
  std::string ToString() const;

  constexpr auto operator<=>(const Currency&) const = default;

 private:
  constexpr explicit Currency(int64_t raw) : raw_(raw) {}
  int64_t raw_ = 0;
};

}  // namespace runtime
