#pragma once
// TVdXSQLVAR: the object beside one XSQLVAR record of a descriptor area. It
// reads the record's value in every representation and writes values of
// every kind into it.
//
// Reads: a null value reads as 0, 0.0, False, empty text, a zero
// identifier, the time stamp (0, 0) or a Null variant. A column reads as null
// while its query has fetched no row (RecordCount 0), except after EXECUTE
// PROCEDURE. A conversion the type does not allow, a text that is no number
// or date, and an integer result outside the asked width raise client error
// 33. AsWideString reads text in the character set the server describes for
// it (CharSetTextToUtf16), a text blob's in the set its scale names (the
// connection's, on a NONE connection the blob's own); AsString gives its
// bytes.
//
// Writes: a date and time given to a TIME parameter keeps its time of day,
// to the millisecond, and within the last half millisecond of the day stays
// 23:59:59.999. Every typed setter goes through SetValue, which applies the change
// to the whole same-name group of a parameter (every descriptor registered
// under exactly the same name in the area's SameNames) and marks this
// descriptor ValueAssigned. Text and variants are converted for the type the
// parameter should have (EffectiveSQLType), not for what earlier assignments
// left in the record. Wide text is characters: it travels as UTF-8 in a
// UTF-8 character set that holds every character (UTF8 unless the
// parameter's own set is UNICODE_FSS), and as its UTF-8 bytes to a NONE or
// OCTETS parameter; to a text blob of a character set it goes as UTF-8 in
// UTF8 too, which the server converts into the blob's set through the
// connection's (the parameter's scale keeps its described set for the next
// value). 8-bit text keeps its bytes: in that UTF-8 set on a UTF8
// or UNICODE_FSS connection and for a UTF-8 parameter on a NONE connection,
// otherwise in the parameter's own set. Text longer than 32767 bytes is held
// on the client in ValueStream as a blob value until the statement is
// executed: for a text parameter a text blob (subtype 1) in the text's
// character set. Every assignment replaces the value held before,
// ValueStream included. A parameter reads back the text it was given; only
// values the server filled in (columns) read as the n characters of a
// fixed-length UTF-8 text. Array values go to the server at once, through the
// column's ColumnArray.
#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/date_time.h"
#include "runtime/memory_stream.h"
#include "runtime/variant.h"
#include "sqllayer/array/vd_array.h"

namespace sqllayer {

class TVdSqlDatabase;
class TVdSqlQuery;
class TVdXSQLDA;

// The changes SetValue applies.
enum class TValueChange : uint8_t { ApplyNull = 0, ApplyNullable = 1, Scale = 2, StoreData = 3, CopySqlVar = 4 };

// 16-, 32- and 64-bit integers, scaled or not (SMALLINT, INTEGER, BIGINT,
// NUMERIC, DECIMAL).
bool IsIntegerType(int sql_type);
bool IsNumericType(int sql_type);
bool IsDateTimeType(int sql_type);

class TVdXSQLVAR {
 public:
  explicit TVdXSQLVAR(TVdXSQLDA& area);
  ~TVdXSQLVAR();
  TVdXSQLVAR(const TVdXSQLVAR&) = delete;
  TVdXSQLVAR& operator=(const TVdXSQLVAR&) = delete;

  int32_t Index() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TVdSqlQuery* Query() const { return query_; }
  void SetQuery(TVdSqlQuery* query) { query_ = query; }
  XSQLVAR* SqlVar() const { return sql_var_; }
  void SetSqlVar(XSQLVAR* sql_var) { sql_var_ = sql_var; }
  TVdXSQLDA& Area() const { return area_; }

  bool IsMacro() const { return is_macro_; }
  void SetIsMacro(bool is_macro) { is_macro_ = is_macro; }
  bool QuotedMacro() const { return quoted_macro_; }
  void SetQuotedMacro(bool quoted) { quoted_macro_ = quoted; }
  const runtime::Variant& AppliedValue() const { return applied_value_; }
  void SetAppliedValue(runtime::Variant value) { applied_value_ = std::move(value); }
  const std::string& MacroDefault() const { return macro_default_; }
  void SetMacroDefault(std::string text) { macro_default_ = std::move(text); }
  bool InWhere() const { return in_where_; }
  void SetInWhere(bool in_where) { in_where_ = in_where; }
  bool StandsAlone() const { return stands_alone_; }
  void SetStandsAlone(bool alone) { stands_alone_ = alone; }
  int32_t MarkerStart() const { return marker_start_; }
  int32_t MarkerEnd() const { return marker_end_; }
  void SetMarkers(int32_t start, int32_t end) { marker_start_ = start, marker_end_ = end; }

  int32_t DescribedType() const { return described_type_; }
  int32_t DescribedSubtype() const { return described_subtype_; }
  void SetDescribedType(int32_t type) { described_type_ = type; }
  void SetDescribedSubtype(int32_t subtype) { described_subtype_ = subtype; }
  int16_t DescribedLength() const { return described_length_; }
  int16_t DescribedScale() const { return described_scale_; }
  // Records the record's type, length, scale and subtype as described by
  // the server, and marks the descriptor ValueAssigned.
  void RecordDescription();
  // Exchanges values with `other`: the whole XSQLVAR records (their data and
  // indicator buffers with them), the client-held streams and wide texts and
  // the ValueAssigned flags. This descriptor's described attributes become 0.
  void ExchangeValue(TVdXSQLVAR& other);
  bool ValueAssigned() const { return value_assigned_; }
  void SetValueAssigned(bool assigned) { value_assigned_ = assigned; }
  runtime::TMemoryStream* ValueStream() const { return value_stream_.get(); }
  const std::u16string& WideText() const { return wide_text_; }
  // The array object of an array column, made when the query prepares.
  TVdArray* ColumnArray() const { return column_array_.get(); }
  void SetColumnArray(std::unique_ptr<TVdArray> array) { column_array_ = std::move(array); }

  // Reads.
  bool IsNull();
  // Bit 0 of sqltype; a nullable record without indicator gets a zeroed one.
  bool IsNullable();
  bool IsParam() const;
  int32_t SQLType() const { return sql_var_->sqltype & ~1; }
  int16_t SQLSubtype() const { return sql_var_->sqlsubtype; }
  int32_t SQLScale() const { return sql_var_->sqlscale; }
  bool IsArrayColumn() const { return SQLType() == SQL_ARRAY; }
  bool IsBlobOrArray() const { return SQLType() == SQL_BLOB || SQLType() == SQL_ARRAY; }
  int32_t AsInteger();
  int64_t AsInt64();
  double AsDouble();
  double AsFloat() { return AsDouble(); }
  long double AsExtended();
  runtime::TDateTime AsDateTime();
  runtime::TTimeStamp AsTimeStamp();
  ISC_QUAD AsQuad();
  bool AsBoolean();
  std::string AsString();
  std::u16string AsWideString();
  runtime::Variant AsVariant();

  // Writes.
  void SetValue(int sql_type, int length, TValueChange change, const void* argument);
  void SetIsNull(bool is_null);
  void SetIsNullable(bool nullable);
  void SetSQLScale(int32_t scale);
  void SetAsSmallInt(int16_t value);
  void SetAsInteger(int32_t value);
  void SetAsInt64(int64_t value);
  void SetAsDouble(double value);
  void SetAsCurrency(runtime::Currency value);
  void SetAsTimeStamp(const runtime::TTimeStamp& value);
  void SetAsDateTime(runtime::TDateTime value);
  void SetAsTime(runtime::TDateTime value);
  void SetAsDate(runtime::TDateTime value);
  void SetAsQuad(const ISC_QUAD& value);
  void SetAsBoolean(bool value);
  void SetAsString(const std::string& value);
  void SetAsWideString(const std::u16string& value);
  void SetAsVariant(const runtime::Variant& value);
  // ValueStream becomes a copy of the whole stream and the type blob.
  void LoadValueStream(runtime::TStream& stream);
  // Stores the identifier of the blob a statement made of ValueStream, with
  // the blob's character set (sqlscale) as it was, and keeps the stream, so
  // that executing again sends the same value.
  void SetValueStreamIdentifier(const ISC_QUAD& id);
  // Client error 59 unless this is an array column with its ColumnArray.
  void CheckArrayColumn() const;
  // Writes the array as a new slice and stores the new identifier (type 540
  // for the whole group).
  void SetArrayValue(const runtime::Variant& value);

  // The type, subtype and scale a value is converted for.
  int32_t EffectiveSQLType();
  int32_t EffectiveSubtype();
  int32_t EffectiveScale();

 private:
  TVdSqlDatabase* Database() const;
  bool IsServerSide() const;
  TVdXSQLVAR* ServerTwin() const;
  uint8_t CharSetId() const { return static_cast<uint8_t>(sql_var_->sqlsubtype & 0xFF); }
  bool IsUtf8Text() const;
  // The text bytes: a fixed-length value of a column as its characters
  // (FixedTextValue), of a parameter whole; a varying one up to its length.
  std::string RawText() const;
  long double ScaledValue() const;
  std::string BlobText();

  void ApplyChange(TValueChange change, int sql_type, int length, const void* argument);
  void ApplyNull(bool is_null);
  void ApplyNullable(bool nullable);
  void StoreData(int sql_type, int length, const void* bytes);
  void CopySqlVar(const XSQLVAR& source);
  void DropValueStream();
  void AssignText(const std::string* text, const std::u16string* wide);
  // ValueStream becomes `bytes`, the record a blob of `subtype` and `scale`.
  void HoldValueStream(const std::string& bytes, int32_t subtype, int32_t scale);
  void SetByReference(const runtime::Variant& value);

  int32_t index_ = 0;
  std::string name_;
  TVdSqlQuery* query_ = nullptr;
  runtime::Variant false_value_{uint8_t{0}};
  runtime::Variant true_value_{uint8_t{1}};
  XSQLVAR* sql_var_ = nullptr;
  TVdXSQLDA& area_;
  bool is_macro_ = false;
  bool quoted_macro_ = false;
  runtime::Variant applied_value_;
  std::string macro_default_;
  int32_t described_type_ = 0;
  int32_t described_subtype_ = 0;
  int16_t described_length_ = 0;
  int16_t described_scale_ = 0;
  bool in_where_ = false;
  bool stands_alone_ = false;
  bool value_assigned_ = false;
  int32_t marker_start_ = 0;
  int32_t marker_end_ = 0;
  std::unique_ptr<runtime::TMemoryStream> value_stream_;
  std::u16string wide_text_;
  std::unique_ptr<TVdArray> column_array_;
};

}  // namespace sqllayer
