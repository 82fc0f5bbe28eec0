/*
 * Implements the exact decimal field. The record holds an int64 scaled by 10^Size. Each getter
 * reads that integer in place, or for a calculated field takes the base TBcd and rescales it, then
 * converts it with integer rescaling helpers. Each setter brings the incoming value to Size places
 * before SetData. Currency passes through four places, text through ScaledInt64ToText and numeric
 * format strings, and range errors show the int64 bounds at the field's scale.
 */
#include "sqllayer/fields/bcd_field.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "dbclient/text/blank_text.h"
#include "dbclient/values/bcd_field_variant.h"
#include "dbclient/values/bcd_scaled.h"
#include "dbclient/values/format_numeric_text.h"
#include "dbclient/values/number_tables.h"
#include "dbclient/values/scaled_int64.h"
#include "dbclient/values/scaled_int64_text.h"
#include "runtime/data/field_error.h"
#include "runtime/format_settings.h"
#include "runtime/number_text.h"
#include "runtime/variant_error.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

namespace {

// Currency values are integers in ten-thousandths, so every currency conversion rescales between
// these four places and Size.
constexpr int kCurrencyPlaces = 4;
constexpr int kMaxSize = 18;
// SQL type codes compared with the column's SQLType: the double code is the fallback, and only the
// int64 code selects exact text parsing in SetAsString.
constexpr int kDoubleType = 480;
constexpr int kInt64Type = 580;

// Exact text of raw / 10^places with the locale's decimal separator; for example, raw 12345 with 2
// places and "." gives 123.45.
std::string ScaledText(int64_t raw, int places) {
  return dbclient::ScaledInt64ToText(places, runtime::FormatSettings.DecimalSeparator, raw);
}

// The exact text of a number shown with `decimals` decimals, grouped by
// thousands when `grouped`.
std::string FixedText(const std::string& number, int decimals, bool grouped) {
  // The pattern is applied to the digit string itself, so no float rounding happens; for example,
  // 2 decimals with grouping give "#,##0.00".
  std::string format = grouped ? "#,##0" : "0";
  if (decimals > 0) format += "." + std::string(static_cast<std::size_t>(decimals), '0');
  return dbclient::FormatNumericText(format, number);
}

// A currency amount in the locale's currency format: "$" stands for the
// currency symbol and "1" for the grouped amount without its sign.
std::string CurrencyText(const std::string& amount) {
  // The tables are indexed by the locale's CurrencyFormat (0-3) and NegCurrFormat (0-15); the
  // modulo below keeps any setting inside them.
  static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static constexpr const char* kNegative[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                              "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  const runtime::TFormatSettings& settings = runtime::FormatSettings;
  // The sign is stripped before grouping because the negative pattern places it. For example,
  // "-1234.5" with 2 currency decimals gives the digits "1,234.50" (comma grouping), and
  // NegCurrFormat 1 then gives "-$1,234.50", where $ stands for CurrencyString.
  const bool negative = !amount.empty() && amount.front() == '-';
  const std::string digits = FixedText(negative ? amount.substr(1) : amount, settings.CurrencyDecimals, true);
  const char* pattern = negative ? kNegative[static_cast<unsigned>(settings.NegCurrFormat) % 16]
                                 : kPositive[static_cast<unsigned>(settings.CurrencyFormat) % 4];
  std::string text;
  // Each '$' becomes the whole CurrencyString and each '1' the grouped digits; spaces, parentheses
  // and minus signs are copied as they are.
  for (const char* c = pattern; *c != '\0'; ++c) {
    if (*c == '$') {
      text += settings.CurrencyString;
    } else if (*c == '1') {
      text += digits;
    } else {
      text += *c;
    }
  }
  return text;
}

}  // namespace

// The default scale is eight decimal places.
TVdBCDField::TVdBCDField(runtime::TComponent* owner) : runtime::TBCDField(owner) { SetSize(8); }

void TVdBCDField::CheckTypeSize(int size) const {
  // 10^18 is the largest power of ten that fits an int64, so no exact scaling exists beyond 18
  // places.
  if (size < 0 || size > kMaxSize) throw runtime::EFieldError("Invalid field size");
}

// Calculated fields keep the base TBcd buffer; every other kind moves only the 8-byte scaled
// integer.
int TVdBCDField::DataSize() const { return Calculated() ? TBCDField::DataSize() : static_cast<int>(sizeof(int64_t)); }

bool TVdBCDField::ReadScaledValue(int64_t& raw) const {
  // Calculated values come from GetData as a TBcd and go through RawOf, which can raise the range
  // error.
  if (!Calculated()) return ReadStoredInteger(raw);
  runtime::TBcd value;
  if (!GetData(&value)) return false;
  raw = RawOf(value);
  return true;
}

std::string TVdBCDField::OutOfRangeText(long double value) const {
  return OutOfRangeText(runtime::FloatToStr(value));
}

std::string TVdBCDField::OutOfRangeText(const std::string& value) const {
  // For example, at Size 8 the bounds read -92233720368.54775808 to 92233720368.54775807.
  return RangeErrorText(value, ScaledText(std::numeric_limits<int64_t>::min(), Size()),
                        ScaledText(std::numeric_limits<int64_t>::max(), Size()));
}

int64_t TVdBCDField::ScaledToSize(int64_t raw, int places) const {
  int64_t scaled = 0;
  // Overflow is reported, not wrapped: raw 5 at 0 places becomes 5×10^18 at Size 18, but raw 10
  // would leave 64 bits.
  if (!dbclient::RescaleInt64(raw, places, Size(), scaled)) {
    throw runtime::EFieldError(OutOfRangeText(ScaledText(raw, places)));
  }
  return scaled;
}

int64_t TVdBCDField::RawOf(const runtime::TBcd& value) const {
  int64_t digits = 0;
  int places = Size();
  // `digits` comes back at scale `places`, which starts as Size; ScaledToSize then brings it to
  // exactly Size places.
  if (!dbclient::BcdToInt64Scaled(value, digits, places)) {
    throw runtime::EFieldError(OutOfRangeText(runtime::BcdToStr(value)));
  }
  return ScaledToSize(digits, places);
}

runtime::Currency TVdBCDField::CurrencyOf(int64_t raw) const {
  int64_t amount = 0;
  // Size 6 raw 1234567 (1.234567) becomes 12346, which is 1.2346 in currency.
  if (!dbclient::RescaleInt64(raw, Size(), kCurrencyPlaces, amount)) {
    throw runtime::EFieldError(RangeErrorText(ScaledText(raw, Size()),
                                              runtime::Currency::FromRaw(std::numeric_limits<int64_t>::min()).ToString(),
                                              runtime::Currency::FromRaw(std::numeric_limits<int64_t>::max()).ToString()));
  }
  return runtime::Currency::FromRaw(amount);
}

bool TVdBCDField::GetCurrencyValue(runtime::Currency& value) const {
  int64_t raw = 0;
  if (!ReadScaledValue(raw)) return false;
  value = CurrencyOf(raw);
  return true;
}

runtime::Currency TVdBCDField::AsCurrency() const {
  // A field without a value reads as the zero currency, not an error.
  if (Calculated()) return TBCDField::AsCurrency();
  runtime::Currency value;
  return GetCurrencyValue(value) ? value : runtime::Currency();
}

long double TVdBCDField::GetExtendedValue() const {
  int64_t raw = 0;
  // Divides in long double, so this value can round; raw 150000000 at Size 8 gives 1.5.
  return ReadScaledValue(raw) ? static_cast<long double>(raw) / dbclient::PowerOfTen(Size()) : 0;
}

int64_t TVdBCDField::GetAsInt64() const {
  int64_t raw = 0;
  if (!ReadScaledValue(raw)) return 0;
  // Integer division truncates toward zero: raw -250000000 at Size 8 gives -2.
  return raw / dbclient::IntegerPowerOfTen(Size());
}

runtime::TBcd TVdBCDField::AsBCD() const {
  if (Calculated()) return TBCDField::AsBCD();
  int64_t raw = 0;
  runtime::TBcd value;
  // Calculated fields return earlier because ReadStoredInteger reads record bytes they do not
  // have; a missing value builds the BCD of 0.
  dbclient::Int64ToBcdScaled(Size(), value, ReadStoredInteger(raw) ? raw : 0);
  return value;
}

runtime::Variant TVdBCDField::AsVariant() const {
  if (Calculated()) return TBCDField::AsVariant();
  int64_t raw = 0;
  if (!ReadStoredInteger(raw)) return runtime::Variant::Null();
  // Size 0 keeps the exact int64, and Size 4 maps one-to-one onto Currency's raw ten-thousandths;
  // other scales become a double, so raw 123 at Size 2 gives 1.23.
  if (Size() == 0) return runtime::Variant(raw);
  if (Size() == kCurrencyPlaces) return runtime::Variant(runtime::Currency::FromRaw(raw));
  return runtime::Variant(static_cast<double>(static_cast<long double>(raw) / dbclient::PowerOfTen(Size())));
}

std::string TVdBCDField::GetText(bool display_text) const {
  if (Calculated()) return TBCDField::GetText(display_text);
  int64_t raw = 0;
  if (!ReadStoredInteger(raw)) return std::string();
  // Editing uses EditFormat only when it is set; displaying always uses DisplayFormat.
  const std::string& format = display_text || EditFormat().empty() ? DisplayFormat() : EditFormat();
  if (!format.empty()) return dbclient::FormatNumericText(format, ScaledText(raw, Size()));
  // Integer-scale fields show their exact digits even when `currency` is set. Currency fields are
  // first rounded to four places, so a Size 8 value loses the digits beyond four.
  if (Size() == 0 || !currency()) return ScaledText(raw, Size());
  const std::string amount = ScaledText(CurrencyOf(raw).Raw(), kCurrencyPlaces);
  // The display text gets the locale's currency pattern, symbol and grouping; the edit text gets
  // only the currency decimals, ungrouped and without a symbol.
  return display_text ? CurrencyText(amount) : FixedText(amount, runtime::FormatSettings.CurrencyDecimals, false);
}

std::string TVdBCDField::QualifiedName() const {
  const std::string names = dbclient::FullComponentName(this);
  // A named field, or one without FieldName, uses the owner chain as it is; otherwise FieldName is
  // appended, so "DataModule1" and "Amount" give "DataModule1.Amount".
  if (!Name().empty() || FieldName().empty()) return names;
  return names.empty() ? FieldName() : names + "." + FieldName();
}

void TVdBCDField::SetAsCurrency(runtime::Currency value) {
  if (Calculated()) return TBCDField::SetAsCurrency(value);
  try {
    int64_t amount = value.Raw();
    // Range checking needs a non-zero scale and a non-zero MinValue or MaxValue; at Size 0 it
    // never runs.
    if (Size() > 0 && (MinValue().Raw() != 0 || MaxValue().Raw() != 0)) {
      // Below four places the amount is rounded to Size and back, so the check sees the stored
      // value: at Size 2, 1.2345 becomes 1.2300.
      if (Size() < kCurrencyPlaces) {
        int64_t rounded = 0;
        dbclient::RescaleInt64(amount, kCurrencyPlaces, Size(), rounded);
        dbclient::RescaleInt64(rounded, Size(), kCurrencyPlaces, amount);
      }
      CheckRange(runtime::Currency::FromRaw(amount));
    }
    // Multiplies when Size exceeds 4, which can raise the range error.
    const int64_t raw = ScaledToSize(amount, kCurrencyPlaces);
    SetData(&raw);
  } catch (const std::exception& error) {
    // With an OnValidate handler the original exception goes on; otherwise any std::exception,
    // range errors included, becomes a runtime_error led by the qualified name and CR LF.
    if (OnValidate) throw;
    throw std::runtime_error(QualifiedName() + "\r\n" + error.what());
  }
}

void TVdBCDField::SetAsExtended(long double value) {
  int64_t raw = 0;
  // Multiplies before rounding; for example, 2.5 at Size 0 stores 2, and a product beyond int64
  // raises the prefixed range error.
  if (!dbclient::RoundToInt64(value * dbclient::PowerOfTen(Size()), raw)) {
    throw std::runtime_error(QualifiedName() + "\r\n" + OutOfRangeText(value));
  }
  SetData(&raw);
}

void TVdBCDField::SetAsInt64(int64_t value) {
  if (Calculated()) return SetAsVariant(runtime::Variant(value));
  // Size 0 stores the integer unchanged; other scales go through SetAsExtended, so 100 at Size 18
  // overflows.
  if (Size() == 0) return SetData(&value);
  SetAsExtended(static_cast<long double>(value));
}

void TVdBCDField::SetAsBCD(const runtime::TBcd& value) {
  if (Calculated()) return TBCDField::SetAsBCD(value);
  const int64_t raw = RawOf(value);
  SetData(&raw);
}

int TVdBCDField::GetColumnSqlType() const {
  // Without a layer dataset, or when the lookup throws, the double code is returned, which sends
  // SetAsString to the base parser.
  auto* data_set = dynamic_cast<TVdSqlDataSet*>(DataSet());
  if (data_set == nullptr) return kDoubleType;
  try {
    return data_set->SelectQuery().ColumnByName(FieldName()).SQLType();
  } catch (const std::exception&) {
    return kDoubleType;
  }
}

void TVdBCDField::SetAsString(const std::string& value) {
  if (Calculated()) return TBCDField::SetAsString(value);
  // An empty text clears the field before any column lookup.
  if (value.empty()) return Clear();
  if (GetColumnSqlType() != kInt64Type) return TBCDField::SetAsString(value);
  if (Size() == 0) return SetAsInt64(runtime::StrToInt64(value));
  std::string trimmed = value;
  // Trimming happens only on the BCD path; " 12.345 " at Size 2 parses exactly and stores 1234
  // under half-to-even rounding.
  dbclient::TrimInPlace(trimmed);
  SetAsBCD(runtime::StrToBcd(trimmed));
}

void TVdBCDField::SetVarValue(const runtime::Variant& value) {
  if (Calculated()) return TBCDField::SetVarValue(value);
  // A 64-bit integer variant stays exact at Size 0; at other scales SetAsInt64 still goes through
  // SetAsExtended.
  if (value.VarType() == runtime::varInt64) return SetAsInt64(value.ToInt64());
  long double number = 0;
  try {
    number = value.ToExtended();
  } catch (const runtime::EVariantError&) {
    // A variant that cannot become a number raises a database error naming the field's
    // DisplayName.
    throw dbclient::EDatabaseError("Invalid value for field '" + DisplayName() + "'");
  }
  int64_t raw = 0;
  // Unlike SetAsExtended, overflow here raises EFieldError with no qualified-name prefix.
  if (!dbclient::RoundToInt64(number * dbclient::PowerOfTen(Size()), raw)) {
    throw runtime::EFieldError(OutOfRangeText(number));
  }
  SetData(&raw);
}

void TVdBCDField::Assign(const runtime::TField& source) {
  const auto* bcd = dynamic_cast<const runtime::TBCDField*>(&source);
  if (Calculated() || bcd == nullptr) return TBCDField::Assign(source);
  // The source value travels as text and is parsed by SetAsString, so an int64 column keeps every
  // digit; an empty variant clears the field.
  const runtime::Variant text = dbclient::BcdFieldToVariant(*bcd, false);
  SetAsString(text.IsEmpty() ? std::string() : text.ToString());
}

}  // namespace sqllayer
