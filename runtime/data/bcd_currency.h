#pragma once
// Exact conversions between BCD values and currency amounts. Decimals beyond
// the fourth are rounded to the nearest, a half to the even neighbour; a
// value outside the currency range raises EConvertError ("BCD overflow").
#include "runtime/bcd.h"
#include "runtime/currency.h"

namespace runtime {

Currency BcdToCurrency(const TBcd& value);
TBcd CurrencyToBcd(Currency value);

}  // namespace runtime
