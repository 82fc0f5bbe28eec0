#include "dbclient/values/round_to_decimals.h"

#include <cmath>

#include "dbclient/values/number_tables.h"

namespace dbclient {

long double RoundToDecimals(int decimals, long double value) {
  long double scale = PowerOfTen(decimals);
  if (decimals < 0) {
    // Divides by the exact power 10^-decimals rather than multiplying by the
    // inexact 10^decimals, so a true half stays a half.
    long double step = PowerOfTen(-decimals);
    return std::nearbyint(value / step) * step;
  }
  long double whole = std::trunc(value);
  long double fraction = std::nearbyint((value - whole) * scale);
  return whole + fraction / scale;
}

}  // namespace dbclient
