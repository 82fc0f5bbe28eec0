#pragma once
// The locale that number, currency and date texts follow. One process-wide
// set, changed only while no other thread formats (tests set it up front).
// Date formats use y, m, d for year, month and day, h, n, s, z for hours,
// minutes, seconds and milliseconds (doubled letters pad with zeros; "yy"
// gives two digits of the year, "yyyy" four); any other character is literal.
#include <string>

namespace runtime {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongTimeFormat = "hh:nn:ss";
  int CurrencyDecimals = 2;
  // Currency amounts: the symbol, and where it stands. CurrencyFormat 0-3
  // for amounts of 0 and above: "$1", "1$", "$ 1", "1 $"; NegCurrFormat
  // 0-15 below 0: "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
  // "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)".
  std::string CurrencyString = "$";
  int CurrencyFormat = 0;
  int NegCurrFormat = 0;
};

extern TFormatSettings FormatSettings;

}  // namespace runtime
