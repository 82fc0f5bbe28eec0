/*
 * Reads the value of one XSQLVAR record in each representation the layer offers. Every reader
 * first asks IsNull and returns a neutral value for null, then dispatches on SQLType, the record
 * type with the nullable bit cleared. Text is parsed through the runtime's converters, and any
 * type a reader does not handle ends in ConversionError. Text reads depend on whether the owning
 * area holds parameters or columns, on the query's options and on the database's character-set
 * settings. Blob text comes from a client-held ValueStream when one exists, otherwise from the
 * server through a TVdBlobStream.
 */
#include "sqllayer/statement/xsqlvar.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "dbclient/text/blank_text.h"
#include "dbclient/values/number_tables.h"
#include "dbclient/values/scaled_int64_text.h"
#include "dbclient/values/time_stamp_safe.h"
#include "runtime/convert_error.h"
#include "runtime/format_settings.h"
#include "runtime/number_text.h"
#include "runtime/utf_text.h"
#include "sqllayer/blob/blob_stream.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/text/char_set_text.h"
#include "sqllayer/text/fixed_text.h"
#include "sqllayer/statement/record_buffers.h"
#include "sqllayer/statement/sql_type_codes.h"

namespace sqllayer {

namespace {

// Day numbers of the client library count from 17 November 1858.
constexpr int32_t kTimeStampDayOffset = 678576;
// Subtracted from the client's day number of a DATE record to give the whole-day TDateTime that
// AsDateTime returns.
constexpr int32_t kDateTimeDayOffset = 15018;
// The blob subtype whose body is text; AsWideString converts only such blobs through a character
// set.
constexpr int16_t kTextBlobSubtype = 1;

// Every failed or disallowed conversion below ends here, and it never returns, so the readers need
// no return statement after calling it.
[[noreturn]] void ConversionError() { dbclient::RaiseClientError(33); }

// Copies sqldata into a T with memcpy, so the buffer need not be aligned for T; it must hold at
// least sizeof(T) bytes.
template <class T>
T ReadRaw(const XSQLVAR& record) {
  T value;
  std::memcpy(&value, record.sqldata, sizeof value);
  return value;
}

// SHORT and LONG are widened to 64 bits; every other type is read as 8 bytes, so callers pass only
// integer records.
int64_t RawInteger(const XSQLVAR& record) {
  switch (record.sqltype & ~1) {
    case SQL_SHORT: return ReadRaw<int16_t>(record);
    case SQL_LONG: return ReadRaw<int32_t>(record);
    default: return ReadRaw<int64_t>(record);
  }
}

bool IsFloatType(int type) { return type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_D_FLOAT; }
bool IsTextType(int type) { return type == SQL_TEXT || type == SQL_VARYING; }

// Multiplies 10 by itself exponent times; an exponent of 0 or less gives 1.
int64_t IntegerPowerOfTen(int exponent) {
  int64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The raw integer divided by 10^-scale, truncated toward zero.
int64_t TruncatedInteger(const XSQLVAR& record) {
  // Example: raw 12345 at scale -2 gives 12345 / 100 = 123, and raw -12345 gives -123, because
  // integer division truncates toward zero.
  const int64_t raw = RawInteger(record);
  return record.sqlscale < 0 ? raw / IntegerPowerOfTen(-record.sqlscale) : raw;
}

// The negated range test also rejects NaN, since every comparison with NaN is false.
int32_t CheckedInt32(long double value) {
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
    ConversionError();
  }
  return static_cast<int32_t>(value);
}

}  // namespace

bool IsIntegerType(int sql_type) { return sql_type == SQL_SHORT || sql_type == SQL_LONG || sql_type == SQL_INT64; }

bool IsNumericType(int sql_type) {
  return IsFloatType(sql_type) || IsIntegerType(sql_type);
}

bool IsDateTimeType(int sql_type) {
  return sql_type == SQL_TIMESTAMP || sql_type == SQL_TYPE_TIME || sql_type == SQL_TYPE_DATE;
}

TVdXSQLVAR::TVdXSQLVAR(TVdXSQLDA& area) : area_(area) {}

TVdXSQLVAR::~TVdXSQLVAR() = default;

TVdSqlDatabase* TVdXSQLVAR::Database() const {
  return query_ == nullptr ? nullptr : query_->GetDatabase();
}

// Bit 0 is cleared so the described type ignores nullability. Marking ValueAssigned makes
// EffectiveSQLType of a server-side descriptor keep this described type instead of reading the
// record again.
void TVdXSQLVAR::RecordDescription() {
  described_type_ = sql_var_->sqltype & ~1;
  described_length_ = sql_var_->sqllen;
  described_scale_ = sql_var_->sqlscale;
  described_subtype_ = sql_var_->sqlsubtype;
  value_assigned_ = true;
}

// Swapping whole XSQLVAR structs moves the sqldata and sqlind pointers with them, so each
// descriptor now points at the other's buffers. With the described attributes reset to 0, a
// descriptor outside the server's area derives them again in the Effective methods.
void TVdXSQLVAR::ExchangeValue(TVdXSQLVAR& other) {
  std::swap(*sql_var_, *other.sql_var_);
  std::swap(value_stream_, other.value_stream_);
  std::swap(wide_text_, other.wide_text_);
  std::swap(value_assigned_, other.value_assigned_);
  described_type_ = described_subtype_ = 0;
  described_length_ = 0;
}

bool TVdXSQLVAR::IsParam() const { return area_.IsParamArea(); }

// A true result also guarantees that sqlind points at an indicator, so callers may dereference it
// right after.
bool TVdXSQLVAR::IsNullable() {
  if ((sql_var_->sqltype & 1) == 0) return false;
  if (sql_var_->sqlind == nullptr) SetRecordIndicator(*sql_var_, 0);
  return true;
}

// Order matters. A client-held blob value makes a parameter non-null first. Next, a column reads
// null while its query has fetched no row, unless the statement is EXECUTE PROCEDURE. Then the
// indicator -1 means null. Finally a record of type 0, never given a value, counts as null.
bool TVdXSQLVAR::IsNull() {
  if (value_stream_) return false;
  if (!area_.IsParamArea() && query_ != nullptr && query_->GetRecordCount() == 0 &&
      query_->StatementType() != kStatementExecProcedure) {
    return true;
  }
  if (IsNullable() && *sql_var_->sqlind == -1) return true;
  return (sql_var_->sqltype & ~1) == 0;
}

// The character set id is the low byte of sqlsubtype; with no database, no text is treated as
// UTF-8.
bool TVdXSQLVAR::IsUtf8Text() const {
  const TVdSqlDatabase* database = Database();
  return database != nullptr && database->GetUtf8CharSetIds().count(CharSetId()) != 0;
}

std::string TVdXSQLVAR::RawText() const {
  // The server pads a fixed-length value it fills in to the room of its
  // widest characters; a parameter holds exactly the text it was given.
  if (SQLType() == SQL_TEXT) {
    // sqllen is the full fixed width of the record.
    const std::string_view stored(sql_var_->sqldata, static_cast<std::size_t>(sql_var_->sqllen));
    return std::string(area_.IsParamArea() ? stored : FixedTextValue(stored, CharSetId()));
  }
  // A VARYING record starts with a 2-byte length, and the copy never takes more than sqllen bytes
  // after it.
  const uint16_t length = ReadRaw<uint16_t>(*sql_var_);
  return std::string(sql_var_->sqldata + sizeof length,
                     std::min<std::size_t>(length, static_cast<std::size_t>(sql_var_->sqllen)));
}

long double TVdXSQLVAR::ScaledValue() const {
  return static_cast<long double>(RawInteger(*sql_var_)) *
         static_cast<long double>(dbclient::PowerOfTen(sql_var_->sqlscale));
}

// Text is parsed as a whole integer, and any parse failure becomes error 33. Scaled integers and
// floats are truncated, not rounded, before the range check: NUMERIC 123.45, stored as 12345 at
// scale -2, reads as 123.
int32_t TVdXSQLVAR::AsInteger() {
  if (IsNull()) return 0;
  const int type = SQLType();
  if (IsTextType(type)) {
    try {
      return runtime::StrToInt(AsString());
    } catch (...) {
      ConversionError();
    }
  }
  if (IsIntegerType(type)) return CheckedInt32(static_cast<long double>(TruncatedInteger(*sql_var_)));
  if (IsFloatType(type)) return CheckedInt32(std::trunc(AsDouble()));
  if (type == kSqlBoolean16) return ReadRaw<int16_t>(*sql_var_);
  if (type == SQL_BOOLEAN) return ReadRaw<uint8_t>(*sql_var_);
  ConversionError();
}

int64_t TVdXSQLVAR::AsInt64() {
  if (IsNull()) return 0;
  const int type = SQLType();
  if (IsTextType(type)) {
    try {
      return runtime::StrToInt64(AsString());
    } catch (...) {
      ConversionError();
    }
  }
  if (IsIntegerType(type)) return TruncatedInteger(*sql_var_);
  if (IsFloatType(type)) {
    // Truncation comes before the range test, so 9.9 reads as 9 and -9.9 as -9.
    const double value = std::trunc(AsDouble());
    // 2^63 is the first double outside the range.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) ConversionError();
    return static_cast<int64_t>(value);
  }
  ConversionError();
}

double TVdXSQLVAR::AsDouble() {
  if (IsNull()) return 0.0;
  const int type = SQLType();
  if (IsTextType(type)) {
    try {
      return static_cast<double>(runtime::StrToFloat(AsString()));
    } catch (...) {
      ConversionError();
    }
  }
  // A scaled integer is computed in long double by ScaledValue and then narrowed to double.
  if (IsIntegerType(type)) return static_cast<double>(ScaledValue());
  if (type == SQL_FLOAT) return ReadRaw<float>(*sql_var_);
  if (type == SQL_DOUBLE || type == SQL_D_FLOAT) return ReadRaw<double>(*sql_var_);
  // Only the stored value 1 counts as true; any other value, 2 included, reads as 0.0.
  if (type == kSqlBoolean16) return ReadRaw<int16_t>(*sql_var_) == 1 ? 1.0 : 0.0;
  if (type == SQL_BOOLEAN) return ReadRaw<uint8_t>(*sql_var_) == 1 ? 1.0 : 0.0;
  ConversionError();
}

// Integers keep the long double precision of ScaledValue. Booleans, which AsDouble accepts, are
// refused here.
long double TVdXSQLVAR::AsExtended() {
  if (IsNull()) return 0.0L;
  const int type = SQLType();
  if (IsTextType(type)) {
    try {
      return runtime::StrToFloat(AsString());
    } catch (...) {
      ConversionError();
    }
  }
  if (IsIntegerType(type)) return ScaledValue();
  if (IsFloatType(type)) return AsDouble();
  ConversionError();
}

// The client's time in ten-thousandths of a second is divided by 10 into milliseconds, and its day
// number is shifted by kTimeStampDayOffset. A TIME gets day 0 and a DATE gets time 0.
runtime::TTimeStamp TVdXSQLVAR::AsTimeStamp() {
  if (IsNull()) return {};
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      try {
        // Only an EConvertError from parsing is turned into error 33.
        return runtime::DateTimeToTimeStamp(runtime::StrToDate(AsString()));
      } catch (const runtime::EConvertError&) {
        ConversionError();
      }
    case SQL_TIMESTAMP: {
      const auto stamp = ReadRaw<ISC_TIMESTAMP>(*sql_var_);
      return {static_cast<int32_t>(stamp.timestamp_time / 10), stamp.timestamp_date + kTimeStampDayOffset};
    }
    case SQL_TYPE_TIME:
      return {static_cast<int32_t>(ReadRaw<ISC_TIME>(*sql_var_) / 10), 0};
    case SQL_TYPE_DATE:
      return {0, ReadRaw<ISC_DATE>(*sql_var_) + kTimeStampDayOffset};
    default:
      ConversionError();
  }
}

runtime::TDateTime TVdXSQLVAR::AsDateTime() {
  if (IsNull()) return 0.0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      try {
        return runtime::StrToDate(AsString());
      } catch (const runtime::EConvertError&) {
        ConversionError();
      }
    case SQL_TIMESTAMP:
      return dbclient::TimeStampToDateTimeSafe(AsTimeStamp());
    case SQL_TYPE_TIME:
      // Whole milliseconds, as for a time stamp: the fraction of a day of the
      // ten-thousandths would round into the next second, or the next day.
      return static_cast<double>(AsTimeStamp().Time) / runtime::MSecsPerDay;
    case SQL_TYPE_DATE:
      // A DATE skips the time stamp and gives a whole-day value directly.
      return ReadRaw<ISC_DATE>(*sql_var_) - kDateTimeDayOffset;
    default:
      ConversionError();
  }
}

// Blob, array and quad records each hold an 8-byte identifier; a null value returns a
// value-initialized ISC_QUAD.
ISC_QUAD TVdXSQLVAR::AsQuad() {
  if (IsNull()) return {};
  const int type = SQLType();
  if (type != SQL_BLOB && type != SQL_ARRAY && type != SQL_QUAD) ConversionError();
  return ReadRaw<ISC_QUAD>(*sql_var_);
}

// SMALLINT, INTEGER and BIGINT are accepted as booleans too, and only exactly 1 is true.
bool TVdXSQLVAR::AsBoolean() {
  if (IsNull()) return false;
  switch (SQLType()) {
    case SQL_SHORT:
    case kSqlBoolean16:
      return ReadRaw<int16_t>(*sql_var_) == 1;
    case SQL_BOOLEAN:
      return ReadRaw<uint8_t>(*sql_var_) == 1;
    case SQL_LONG:
      return ReadRaw<int32_t>(*sql_var_) == 1;
    case SQL_INT64:
      return ReadRaw<int64_t>(*sql_var_) == 1;
    default:
      ConversionError();
  }
}

// Scaled SMALLINT and INTEGER values are formatted through double. A scaled BIGINT goes through
// ScaledInt64ToText with the locale's decimal separator, so no digit passes through a double.
std::string TVdXSQLVAR::AsString() {
  if (IsNull()) return {};
  const int type = SQLType();
  switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: {
      // The system's 8-bit code page is UTF-8: text of a UTF-8 character set
      // needs no conversion.
      std::string text = RawText();
      // The TrimCharValues option removes the trailing blanks of the text.
      if (query_ != nullptr && (query_->QueryOptions() & TrimCharValues) != 0) dbclient::TrimRightInPlace(text);
      return text;
    }
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
      return runtime::FloatToStr(AsDouble());
    case SQL_SHORT:
    case SQL_LONG:
      return sql_var_->sqlscale != 0 ? runtime::FloatToStr(AsDouble()) : std::to_string(AsInteger());
    case SQL_INT64:
      return sql_var_->sqlscale == 0 ? std::to_string(AsInt64())
                                     : dbclient::ScaledInt64ToText(-sql_var_->sqlscale,
                                                                   runtime::FormatSettings.DecimalSeparator,
                                                                   ReadRaw<int64_t>(*sql_var_));
    case SQL_TIMESTAMP:
      return runtime::DateTimeToStr(AsDateTime());
    case SQL_TYPE_DATE:
      return runtime::DateToStr(AsDateTime());
    case SQL_TYPE_TIME:
      return runtime::TimeToStr(AsDateTime());
    case SQL_BLOB:
      return BlobText();
    case SQL_ARRAY:
      return "(ARRAY)";
    case kSqlBoolean16:
    case SQL_BOOLEAN:
      return AsBoolean() ? "True" : "False";
    default:
      ConversionError();
  }
}

// A client-held stream is returned as its raw bytes without asking the server. A parameter without
// one reads as the placeholder "(BLOB)". Otherwise a read-only TVdBlobStream fetches the blob by
// its identifier.
std::string TVdXSQLVAR::BlobText() {
  if (value_stream_) {
    std::string text(static_cast<std::size_t>(value_stream_->Size()), '\0');
    std::memcpy(text.data(), value_stream_->Memory(), text.size());
    return text;
  }
  if (area_.IsParamArea()) return "(BLOB)";
  TVdBlobStream stream;
  stream.SetMode(BlobStreamMode::ReadOnly);
  // Its errors name the query and the column.
  const std::string query_name = dbclient::FullComponentName(query_);
  stream.SetErrorName(query_name.empty() ? name_ : query_name + "." + name_);
  TVdSqlDatabase* database = Database();
  // With UTF-8 conversion on, the blob's character set comes from the low byte of sqlscale.
  if (database != nullptr && database->GetUseUtf8Conversion()) stream.SetCharSet(sql_var_->sqlscale & 0xFF);
  TVdSqlTransaction* transaction = query_ == nullptr ? nullptr : query_->GetTransaction();
  stream.SetDatabase(database);
  stream.SetTransaction(transaction);
  // The transaction is started here when the query's StartTransactionOnPrepare option is set and
  // it has not started yet.
  if (query_ != nullptr && (query_->QueryOptions() & StartTransactionOnPrepare) != 0 && transaction != nullptr &&
      !transaction->IsStarted()) {
    transaction->StartTransaction();
  }
  stream.SetBlobID(AsQuad());
  stream.SetBlobSubType(sql_var_->sqlsubtype);
  return stream.AsString();
}

std::u16string TVdXSQLVAR::AsWideString() {
  // Text assigned as wide text is returned as it was given, without reading the record.
  if (!wide_text_.empty()) return wide_text_;
  // A text blob's bytes are in the character set its scale names: the
  // connection's, or on a NONE connection the blob's own.
  if (SQLType() == SQL_BLOB && SQLSubtype() == kTextBlobSubtype) {
    return CharSetTextToUtf16(AsString(), static_cast<uint8_t>(sql_var_->sqlscale & 0xFF));
  }
  // Non-text types are formatted by AsString, whose output is UTF-8, and then widened.
  if (!IsTextType(SQLType())) return runtime::Utf8ToUtf16(AsString());
  if (IsNull()) return std::u16string();
  // Text reads in the character set the server describes for it.
  const TVdSqlDatabase* database = Database();
  if (IsUtf8Text()) {
    // On a pass-through character set the raw bytes are used, so TrimCharValues does not apply to
    // them.
    return runtime::Utf8ToUtf16(database->IsPassThroughCharSet() ? RawText() : AsString());
  }
  return CharSetTextToUtf16(AsString(), CharSetId());
}

// UTF-8 text becomes a wide-string variant and other text an 8-bit string. Scaled integers become
// doubles, and arrays are not read but shown by a placeholder.
runtime::Variant TVdXSQLVAR::AsVariant() {
  if (IsNull()) return runtime::Variant::Null();
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      return IsUtf8Text() ? runtime::Variant(AsWideString()) : runtime::Variant(AsString());
    case SQL_BLOB:
      return runtime::Variant(AsString());
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return runtime::Variant::FromDate(AsDateTime());
    case SQL_SHORT:
    case SQL_LONG:
      return sql_var_->sqlscale == 0 ? runtime::Variant(AsInteger()) : runtime::Variant(AsDouble());
    case SQL_INT64:
      return sql_var_->sqlscale == 0 ? runtime::Variant(AsInt64()) : runtime::Variant(AsDouble());
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
      return runtime::Variant(AsDouble());
    case SQL_ARRAY:
      return runtime::Variant("(Array)");
    case kSqlBoolean16:
    case SQL_BOOLEAN:
      return runtime::Variant(AsBoolean());
    default:
      ConversionError();
  }
}

}  // namespace sqllayer
