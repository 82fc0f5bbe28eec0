/*
 * Converts the current row's column value into the byte string that a field of each type stores.
 * It also converts between the 64-bit scaled integer kept for BCD fields and a TBcd.
 * NativeColumnValue picks the encoding from the field's data type and reads the column through its
 * typed accessors. ScaledColumnValue and the BCD helpers move values between numbers of decimal
 * places and raise when a result does not fit.
 */
#include "sqllayer/dataset/native_values.h"

#include <ibase.h>

#include <cstring>
#include <limits>

#include "dbclient/vd_errors.h"
#include "dbclient/values/bcd_scaled.h"
#include "dbclient/values/number_tables.h"
#include "dbclient/values/scaled_int64.h"
#include "runtime/convert_error.h"
#include "runtime/date_time.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

namespace {

// The value's bytes in host order, as many as its type's size.
template <class T>
std::string Bytes(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads sqldata untyped; callers choose T from the column's SQL type so the width matches.
template <class T>
T ReadRaw(const XSQLVAR& record) {
  T value;
  std::memcpy(&value, record.sqldata, sizeof value);
  return value;
}

// The range check comes before narrowing: 40000 for an int16_t raises client error 33.
template <class Integer>
Integer CheckedInteger(int64_t value) {
  if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max()) {
    dbclient::RaiseClientError(33);
  }
  return static_cast<Integer>(value);
}

// The column's number times 10^places; integer columns are rescaled from
// their raw value so that no digit passes through a binary fraction.
int64_t ScaledColumnValue(TVdXSQLVAR& column, int places) {
  const XSQLVAR& record = *column.SqlVar();
  // Scale -2 gives column_places 2. RescaleInt64 then moves a raw 12345 at 2 places to 1234500 at
  // 4 places.
  const int column_places = -record.sqlscale;
  int64_t result = 0;
  bool fits = false;
  switch (column.SQLType()) {
    case SQL_SHORT: fits = dbclient::RescaleInt64(ReadRaw<int16_t>(record), column_places, places, result); break;
    case SQL_LONG: fits = dbclient::RescaleInt64(ReadRaw<int32_t>(record), column_places, places, result); break;
    case SQL_INT64: fits = dbclient::RescaleInt64(ReadRaw<int64_t>(record), column_places, places, result); break;
    // Non-integer columns go through AsExtended, multiplied by 10^places and rounded to an
    // integer.
    default: fits = dbclient::RoundToInt64(column.AsExtended() * dbclient::PowerOfTen(places), result);
  }
  if (!fits) dbclient::RaiseClientError(33);
  return result;
}

}  // namespace

std::optional<std::string> NativeColumnValue(const runtime::TField& field, TVdXSQLVAR& column) {
  if (column.IsNull()) return std::nullopt;
  switch (field.DataType()) {
    case runtime::ftSmallint: return Bytes(CheckedInteger<int16_t>(column.AsInteger()));
    case runtime::ftInteger: return Bytes(column.AsInteger());
    case runtime::ftBoolean:
      // The column's width (1 byte for BOOLEAN) becomes the field's.
      if (field.DataSize() == sizeof(int16_t)) return Bytes(CheckedInteger<int16_t>(column.AsInteger()));
      return Bytes(column.AsInteger());
    case runtime::ftFloat: return Bytes(column.AsDouble());
    case runtime::ftBCD: return Bytes(ScaledColumnValue(column, field.Size()));
    case runtime::ftDate: return Bytes(column.AsTimeStamp().Date);
    case runtime::ftTime: return Bytes(column.AsTimeStamp().Time);
    case runtime::ftDateTime: {
      const runtime::TTimeStamp stamp = column.AsTimeStamp();
      // Date and time are combined into one double of milliseconds: Date 2 with Time 1000 gives 2
      // × MSecsPerDay + 1000.
      return Bytes(static_cast<double>(stamp.Date) * runtime::MSecsPerDay + stamp.Time);
    }
    case runtime::ftBytes:
      // A blob or array column stores its ISC_QUAD identifier's bytes, and any other column its
      // text.
      if (column.IsBlobOrArray()) return Bytes(column.AsQuad());
      return column.AsString();
    case runtime::ftString:
    case runtime::ftBlob:
    case runtime::ftMemo: return column.AsString();
    default: dbclient::RaiseClientError(33);
  }
}

runtime::TBcd ScaledToBcd(int64_t scaled, int places) {
  runtime::TBcd value;
  // Int64ToBcdScaled reports false when the scaled integer does not fit, and that becomes the
  // exception.
  if (!dbclient::Int64ToBcdScaled(places, value, scaled)) throw runtime::EConvertError("BCD overflow");
  return value;
}

int64_t BcdToScaled(const runtime::TBcd& value, int places) {
  int64_t digits = 0;
  int digit_places = 0;
  int64_t result = 0;
  // There are two steps: the BCD splits into digits and their own places, then those are rescaled
  // to `places`. A TBcd of 1.25 at places 2 gives 125, and a failure in either step raises.
  if (!dbclient::BcdToInt64Scaled(value, digits, digit_places) ||
      !dbclient::RescaleInt64(digits, digit_places, places, result)) {
    throw runtime::EConvertError("BCD overflow");
  }
  return result;
}

}  // namespace sqllayer
