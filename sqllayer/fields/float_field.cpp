/*
 * Gives the layer's float field the scale of its column. GetScale takes the column's scale for a
 * data field and a fixed 15 decimals for any other kind. SetAsFloat first checks the value against
 * the range of a scaled SMALLINT or INTEGER column, then rounds it to those decimals, and only
 * then hands it to the base field. GetText formats the value in plain decimal notation through
 * DisplayFormat or EditFormat and trims the result.
 */
#include "sqllayer/fields/float_field.h"

#include <ibase.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "dbclient/text/blank_text.h"
#include "dbclient/values/format_numeric_text.h"
#include "dbclient/values/number_tables.h"
#include "dbclient/values/round_to_decimals.h"
#include "runtime/format_settings.h"
#include "sqllayer/dataset/dataset_operations.h"
#include "sqllayer/dataset/sql_dataset.h"

namespace sqllayer {

namespace {

// The scale given to fields that are not fkData: their values round to 15 decimals.
constexpr int kCalculatedScale = -15;

// The shortest decimal text that reads back as `value`, without exponent,
// with the locale's decimal separator.
std::string FixedNotation(double value) {
  // Fixed notation of any double fits here: the largest has 309 integer digits and the smallest
  // subnormal 324 decimals.
  std::array<char, 400> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  std::string text(digits.data(), result.ptr);
  // to_chars always writes '.', whatever the locale, so it is swapped for the separator the
  // formats expect.
  std::replace(text.begin(), text.end(), '.', runtime::FormatSettings.DecimalSeparator);
  return text;
}

}  // namespace

TVdFloatField::TVdFloatField(runtime::TComponent* owner) : runtime::TFloatField(owner) {}

int TVdFloatField::GetScale() const {
  // Calculated and lookup fields have no column to take a scale from.
  if (FieldKind() != runtime::fkData) return kCalculatedScale;
  auto* data_set = dynamic_cast<TVdSqlDataSet*>(DataSet());
  return data_set == nullptr ? 0 : GetColumnScale(*data_set, this);
}

void TVdFloatField::CheckColumnRange(double value) const {
  const auto* data_set = dynamic_cast<const TVdSqlDataSet*>(DataSet());
  // Only a data field of the layer's dataset whose FieldNo names a described column is checked;
  // anything else passes unchecked.
  if (FieldKind() != runtime::fkData || data_set == nullptr) return;
  const TFieldDescriptionList& descriptions = data_set->FieldDescriptions();
  if (FieldNo() < 1 || FieldNo() > descriptions.Count()) return;
  const TFieldDescription& column = descriptions.Items(FieldNo() - 1);
  long double low = 0;
  long double high = 0;
  // Clearing the low bit makes nullable and non-null columns of one type check alike.
  switch (column.SqlType & ~1) {
    case SQL_LONG: low = INT32_MIN, high = INT32_MAX; break;
    case SQL_SHORT: low = INT16_MIN, high = INT16_MAX; break;
    // Other column types are not range-checked here.
    default: return;
  }
  // The column stores round(value × 10^-scale); the bounds are exact in that
  // integer, not in the binary value.
  const long double factor = dbclient::PowerOfTen(-column.SqlScale);
  // For example, scale −2 and value 400.0: factor 100 gives stored 40000, which exceeds 32767, so
  // the value is refused with bounds −327.68 and 327.67.
  const long double stored = std::nearbyint(value * factor);
  // The negated test also refuses NaN, because every comparison with NaN is false.
  if (!(stored >= low && stored <= high)) RangeError(value, low / factor, high / factor);
}

void TVdFloatField::SetAsFloat(double value) {
  // The range is checked on the value as given, before any rounding.
  CheckColumnRange(value);
  if (round_by_scale_) {
    const int scale = GetScale();
    // With scale −2, a value of 1.234 is stored as 1.23; with scale 0 the value is left unchanged.
    if (scale != 0) value = static_cast<double>(dbclient::RoundToDecimals(-scale, value));
  }
  runtime::TFloatField::SetAsFloat(value);
}

std::string TVdFloatField::GetText(bool display_text) const {
  // The display text uses DisplayFormat; the edit text uses EditFormat, or DisplayFormat when
  // EditFormat is empty.
  const std::string& format = display_text || EditFormat().empty() ? DisplayFormat() : EditFormat();
  // A formatted value goes in as exponent-free decimal digits, so the format never meets an
  // exponent.
  std::string text = format.empty() || IsNull() ? runtime::TFloatField::GetText(display_text)
                                                : dbclient::FormatNumericText(format, FixedNotation(AsFloat()));
  // Both branches are trimmed, so no text keeps leading or trailing blanks.
  dbclient::TrimInPlace(text);
  return text;
}

}  // namespace sqllayer
