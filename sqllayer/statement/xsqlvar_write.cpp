// Writing values into a descriptor: SetValue and its changes, the typed
// setters, text and variant assignment, and client-side blob values.
#include <algorithm>
#include <any>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "dbclient/values/variant_array_stream.h"
#include "runtime/format_settings.h"
#include "runtime/safe_array.h"
#include "runtime/utf_text.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"
#include "sqllayer/statement/record_buffers.h"

namespace sqllayer {

namespace {

constexpr int32_t kTimeStampDayOffset = 678576;
constexpr std::size_t kMaxTextLength = 32767;

constexpr int32_t kTextBlobSubtype = 1;
// Character sets below this one (NONE, OCTETS) hold bytes, not characters.
constexpr uint8_t kFirstCharacterSet = 2;
constexpr uint8_t kUnicodeFss = 3;
constexpr uint8_t kUtf8 = 4;

std::string VariantText(const runtime::Variant& value) {
  return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// The character set for UTF-8 text given to a parameter of character set
// `subtype`: the parameter's own when it is one of the server's UTF-8 sets,
// otherwise UTF8, or UNICODE_FSS on a server that has no UTF8. UNICODE_FSS
// holds at most three bytes a character and would lose every character
// outside the Basic Multilingual Plane.
int32_t Utf8CharSetFor(const TVdSqlDatabase& database, int32_t subtype) {
  const std::set<uint8_t> utf8_ids = database.GetUtf8CharSetIds();
  if (utf8_ids.count(static_cast<uint8_t>(subtype & 0xFF)) != 0) return subtype;
  return utf8_ids.count(kUtf8) != 0 ? kUtf8 : kUnicodeFss;
}

}  // namespace

bool TVdXSQLVAR::IsServerSide() const {
  return !area_.IsParamArea() || (query_ != nullptr && &query_->ServerParams() == &area_);
}

TVdXSQLVAR* TVdXSQLVAR::ServerTwin() const {
  return query_ == nullptr ? nullptr : query_->ServerParams().FindByName(name_);
}

void TVdXSQLVAR::SetValue(int sql_type, int length, TValueChange change, const void* argument) {
  runtime::TStringList& same_names = area_.SameNames();
  std::size_t entry = 0;
  if (same_names.Count() > 0 && same_names.Find(name_, entry)) {
    // A group holds the names that are equal regardless of case, under the
    // spelling each was added with ("My Param", "MY PARAM").
    for (; entry < same_names.Count() && same_names.CompareStrings(same_names[entry], name_) == 0; ++entry) {
      area_.Var(std::any_cast<int32_t>(same_names.Objects(entry))).ApplyChange(change, sql_type, length, argument);
    }
  } else {
    ApplyChange(change, sql_type, length, argument);
  }
  value_assigned_ = true;
  if (is_macro_ && query_ != nullptr && !query_->ParamsStale() &&
      VariantText(AsVariant()) != VariantText(applied_value_)) {
    query_->SetParamsStale(true);
  }
}

void TVdXSQLVAR::ApplyChange(TValueChange change, int sql_type, int length, const void* argument) {
  switch (change) {
    case TValueChange::ApplyNull:
      ApplyNull(*static_cast<const bool*>(argument));
      break;
    case TValueChange::ApplyNullable:
      ApplyNullable(*static_cast<const bool*>(argument));
      break;
    case TValueChange::Scale:
      sql_var_->sqlscale = *static_cast<const int16_t*>(argument);
      break;
    case TValueChange::StoreData:
      StoreData(sql_type, length, argument);
      break;
    case TValueChange::CopySqlVar:
      CopySqlVar(*static_cast<const XSQLVAR*>(argument));
      break;
  }
}

void TVdXSQLVAR::DropValueStream() { value_stream_.reset(); }

void TVdXSQLVAR::ApplyNull(bool is_null) {
  if (!is_null) {
    if (IsNullable()) *sql_var_->sqlind = 0;
    return;
  }
  // A blob value held on the client would keep the parameter non-null.
  DropValueStream();
  if ((sql_var_->sqltype & ~1) == 0) {
    sql_var_->sqltype = SQL_TEXT;
    sql_var_->sqllen = 0;
    ResizeRecordData(*sql_var_, 0);
  }
  if (!IsNullable()) SetIsNullable(true);
  *sql_var_->sqlind = -1;
}

void TVdXSQLVAR::ApplyNullable(bool nullable) {
  if (IsNullable() == nullable) return;
  if (nullable) {
    sql_var_->sqltype = static_cast<ISC_SHORT>(sql_var_->sqltype | 1);
    SetRecordIndicator(*sql_var_, 0);
  } else {
    sql_var_->sqltype = static_cast<ISC_SHORT>(sql_var_->sqltype & ~1);
    FreeRecordIndicator(*sql_var_);
  }
}

void TVdXSQLVAR::StoreData(int sql_type, int length, const void* bytes) {
  // Every value replaces the blob value held on the client, an identifier too.
  DropValueStream();
  if (IsNull()) SetIsNull(false);
  sql_var_->sqlscale = 0;
  if (length == 0) {
    sql_var_->sqllen = 0;
    ResizeRecordData(*sql_var_, 1);
  } else if (length != sql_var_->sqllen || sql_var_->sqldata == nullptr) {
    sql_var_->sqllen = static_cast<ISC_SHORT>(length);
    ResizeRecordData(*sql_var_, static_cast<uint32_t>(length));
  }
  sql_var_->sqltype = static_cast<ISC_SHORT>(sql_type | (sql_var_->sqltype & 1));
  if (length > 0) std::memcpy(sql_var_->sqldata, bytes, static_cast<std::size_t>(sql_var_->sqllen));
}

void TVdXSQLVAR::CopySqlVar(const XSQLVAR& source) {
  DropValueStream();
  ISC_SCHAR* data = sql_var_->sqldata;
  ISC_SHORT* indicator = sql_var_->sqlind;
  std::memcpy(static_cast<void*>(sql_var_), &source, sizeof(XSQLVAR));
  sql_var_->sqldata = data;
  sql_var_->sqlind = indicator;
  if (source.sqlind != nullptr) {
    SetRecordIndicator(*sql_var_, *source.sqlind);
  } else {
    FreeRecordIndicator(*sql_var_);
  }
  const int size = (sql_var_->sqltype & ~1) == SQL_VARYING ? sql_var_->sqllen + 2 : sql_var_->sqllen;
  if (size > 0) {
    ResizeRecordData(*sql_var_, static_cast<uint32_t>(size));
    if (source.sqldata != nullptr) std::memcpy(sql_var_->sqldata, source.sqldata, static_cast<std::size_t>(size));
  } else {
    ResizeRecordData(*sql_var_, 1);
  }
}

int32_t TVdXSQLVAR::EffectiveSQLType() {
  if (query_ == nullptr || !query_->Prepared()) return 0;
  if (IsServerSide()) {
    described_type_ = value_assigned_ ? described_type_ : SQLType();
  } else if (described_type_ == 0) {
    const TVdXSQLVAR* twin = ServerTwin();
    if (twin == nullptr) {
      described_type_ = SQLType();
    } else {
      described_type_ = twin->described_type_ != 0 ? twin->described_type_ : twin->SQLType();
    }
  }
  return described_type_;
}

int32_t TVdXSQLVAR::EffectiveSubtype() {
  if (query_ == nullptr || !query_->Prepared()) return 0;
  if (IsServerSide()) {
    // A text parameter keeps its described character set: the record may
    // hold a long text as a text blob, whose subtype is no character set.
    const bool text = described_type_ == SQL_TEXT || described_type_ == SQL_VARYING;
    described_subtype_ = value_assigned_ && !text ? sql_var_->sqlsubtype : described_subtype_;
  } else if (described_subtype_ == 0) {
    const TVdXSQLVAR* twin = ServerTwin();
    described_subtype_ = twin != nullptr ? twin->described_subtype_ : sql_var_->sqlsubtype;
  }
  return described_subtype_;
}

int32_t TVdXSQLVAR::EffectiveScale() {
  if (IsServerSide()) {
    // A blob parameter keeps its described character set: the record's is
    // UTF8 while it holds wide text.
    const bool blob = described_type_ == SQL_BLOB;
    described_scale_ = value_assigned_ && !blob ? sql_var_->sqlscale : described_scale_;
  } else if (described_scale_ == 0) {
    const TVdXSQLVAR* twin = ServerTwin();
    if (twin == nullptr) {
      described_scale_ = sql_var_->sqlscale;
    } else {
      described_scale_ = twin->described_scale_ != 0 ? twin->described_scale_ : twin->sql_var_->sqlscale;
    }
  }
  return described_scale_;
}

void TVdXSQLVAR::SetIsNull(bool is_null) { SetValue(0, 0, TValueChange::ApplyNull, &is_null); }

void TVdXSQLVAR::SetIsNullable(bool nullable) { SetValue(0, 0, TValueChange::ApplyNullable, &nullable); }

void TVdXSQLVAR::SetSQLScale(int32_t scale) {
  const auto value = static_cast<int16_t>(scale);
  SetValue(0, 0, TValueChange::Scale, &value);
}

void TVdXSQLVAR::SetAsSmallInt(int16_t value) { SetValue(SQL_SHORT, sizeof value, TValueChange::StoreData, &value); }

void TVdXSQLVAR::SetAsInteger(int32_t value) { SetValue(SQL_LONG, sizeof value, TValueChange::StoreData, &value); }

void TVdXSQLVAR::SetAsInt64(int64_t value) {
  const TVdSqlDatabase* database = Database();
  // Dialect 1 knows no 64-bit integers in its own types, but the server
  // takes one for a parameter; a value that fits goes as a 32-bit integer.
  if (database != nullptr && database->SQLDialect() < 3 && value >= std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    SetAsInteger(static_cast<int32_t>(value));
    return;
  }
  SetValue(SQL_INT64, sizeof value, TValueChange::StoreData, &value);
}

void TVdXSQLVAR::SetAsDouble(double value) {
  // The server would make the type's minimum of NaN; infinities it refuses.
  if (std::isnan(value) && IsIntegerType(EffectiveSQLType())) dbclient::RaiseClientError(33);
  SetValue(SQL_DOUBLE, sizeof value, TValueChange::StoreData, &value);
}

void TVdXSQLVAR::SetAsCurrency(runtime::Currency value) {
  const TVdSqlDatabase* database = Database();
  if (database != nullptr && database->SQLDialect() < 3) {
    SetAsDouble(static_cast<double>(value.Raw()) / runtime::Currency::kScale);
    return;
  }
  const int64_t raw = value.Raw();
  SetValue(SQL_INT64, sizeof raw, TValueChange::StoreData, &raw);
  SetSQLScale(-4);
}

void TVdXSQLVAR::SetAsTimeStamp(const runtime::TTimeStamp& value) {
  ISC_TIMESTAMP stamp;
  stamp.timestamp_date = value.Date - kTimeStampDayOffset;
  stamp.timestamp_time = static_cast<ISC_TIME>(value.Time) * 10;
  SetValue(SQL_TIMESTAMP, sizeof stamp, TValueChange::StoreData, &stamp);
}

void TVdXSQLVAR::SetAsDateTime(runtime::TDateTime value) {
  runtime::TTimeStamp stamp = runtime::DateTimeToTimeStamp(value);
  // A TIME holds no day: a value within the last half millisecond of its day
  // stays on it as 23:59:59.999 rather than rounding to midnight.
  if (stamp.Time == 0 && std::fabs(value - std::trunc(value)) >= 0.5 && EffectiveSQLType() == SQL_TYPE_TIME) {
    stamp.Time = runtime::MSecsPerDay - 1;
  }
  SetAsTimeStamp(stamp);
}

void TVdXSQLVAR::SetAsTime(runtime::TDateTime value) { SetAsDateTime(value); }

void TVdXSQLVAR::SetAsDate(runtime::TDateTime value) { SetAsDateTime(std::trunc(value)); }

void TVdXSQLVAR::SetAsQuad(const ISC_QUAD& value) {
  SetValue(SQLType() == SQL_ARRAY ? SQL_ARRAY : SQL_BLOB, sizeof value, TValueChange::StoreData, &value);
}

void TVdXSQLVAR::SetValueStreamIdentifier(const ISC_QUAD& id) {
  std::unique_ptr<runtime::TMemoryStream> stream = std::move(value_stream_);
  // The blob's character set stays with the identifier.
  const int32_t char_set = sql_var_->sqlscale;
  SetAsQuad(id);
  SetSQLScale(char_set);
  value_stream_ = std::move(stream);
}

void TVdXSQLVAR::SetAsBoolean(bool value) {
  if (EffectiveSQLType() == SQL_BOOLEAN) {
    const uint8_t byte = value ? 1 : 0;
    SetValue(SQL_BOOLEAN, sizeof byte, TValueChange::StoreData, &byte);
    return;
  }
  SetAsSmallInt(value ? 1 : 0);
}

void TVdXSQLVAR::SetAsString(const std::string& value) { AssignText(&value, nullptr); }

void TVdXSQLVAR::SetAsWideString(const std::u16string& value) { AssignText(nullptr, &value); }

void TVdXSQLVAR::AssignText(const std::string* text, const std::u16string* wide) {
  int32_t type = EffectiveSQLType();
  const int32_t subtype = EffectiveSubtype();
  const int32_t scale = EffectiveScale();
  bool utf8 = false;
  const TVdSqlDatabase* database = Database();
  const bool text_type = type == SQL_VARYING || type == SQL_TEXT;
  const auto described_char_set = static_cast<uint8_t>(subtype & 0xFF);
  if (!is_macro_ && database != nullptr && database->IsPassThroughCharSet()) {
    wide_text_ = wide != nullptr ? *wide : std::u16string();
    if (text_type) {
      utf8 = (database->IsUtf8CharSet() && described_char_set >= kFirstCharacterSet) ||
             database->GetUtf8CharSetIds().count(described_char_set) != 0;
    }
  }
  // Wide text is characters on every connection: in UTF8 the server converts
  // them to the column's character set, or refuses one that the set lacks.
  // Only NONE and OCTETS take its bytes as they are.
  if (!is_macro_ && database != nullptr && wide != nullptr && text_type &&
      described_char_set >= kFirstCharacterSet) {
    utf8 = true;
  }
  // The system's 8-bit code page is UTF-8: both forms store UTF-8 bytes.
  const std::string bytes = wide != nullptr ? runtime::Utf16ToUtf8(*wide) : *text;
  // The character set the text travels in: UTF-8 text keeps a set that holds
  // every character it can carry.
  const int32_t char_set = utf8 ? Utf8CharSetFor(*database, subtype) : subtype;
  if (text_type) sql_var_->sqlsubtype = static_cast<ISC_SHORT>(char_set);
  if (bytes.size() > kMaxTextLength) {
    if (wide != nullptr) {
      throw std::runtime_error(dbclient::FullComponentName(query_) + ". Value for WideString Parameter \"" + name_ +
                               "\" too long");
    }
    if (type != SQL_BLOB) {
      // Too long for any text parameter: it travels as a text blob in the
      // text's character set, which the server converts as text.
      HoldValueStream(bytes, kTextBlobSubtype, char_set & 0xFF);
      return;
    }
  }
  if (type == SQL_BLOB) {
    // A text blob of a character set takes wide text as characters too: in
    // UTF8, which the server converts into the blob's own set through the
    // connection's, refusing a character that either set lacks.
    const bool characters = wide != nullptr && database != nullptr && subtype == kTextBlobSubtype &&
                            static_cast<uint8_t>(scale & 0xFF) >= kFirstCharacterSet;
    HoldValueStream(bytes, subtype, characters ? Utf8CharSetFor(*database, scale) : scale);
    return;
  }
  int store_type = SQL_TEXT;
  int length = static_cast<int>(bytes.size());
  const std::string record_name = SqlNameField(*sql_var_);
  if (record_name == "DB_KEY" || record_name == "RDB$DB_KEY") {
    // The text carries the raw key bytes; a key of another length would be
    // read past its end or cut.
    if (bytes.size() != static_cast<std::size_t>(sql_var_->sqllen)) dbclient::RaiseClientError(33);
    store_type = SQLType();
    length = sql_var_->sqllen;
  }
  if (length <= 0) {
    if (IsNumericType(type) || IsDateTimeType(type)) {
      SetIsNull(true);
    } else {
      SetValue(store_type, 0, TValueChange::StoreData, nullptr);
    }
    return;
  }
  if (!is_macro_ && IsNumericType(type)) {
    std::string number = bytes;
    const char separator = runtime::FormatSettings.DecimalSeparator;
    std::replace(number.begin(), number.end(), ',', '.');
    if (separator != ',' && separator != '.') std::replace(number.begin(), number.end(), separator, '.');
    SetValue(store_type, length, TValueChange::StoreData, number.data());
    return;
  }
  SetValue(store_type, length, TValueChange::StoreData, bytes.data());
}

void TVdXSQLVAR::HoldValueStream(const std::string& bytes, int32_t subtype, int32_t scale) {
  auto stream = std::make_unique<runtime::TMemoryStream>();
  stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  value_stream_ = std::move(stream);
  sql_var_->sqltype = SQL_BLOB;
  sql_var_->sqlsubtype = static_cast<ISC_SHORT>(subtype);
  sql_var_->sqlscale = static_cast<ISC_SHORT>(scale);
}

void TVdXSQLVAR::LoadValueStream(runtime::TStream& stream) {
  auto copy = std::make_unique<runtime::TMemoryStream>();
  copy->LoadFromStream(stream);
  value_stream_ = std::move(copy);
  sql_var_->sqltype = SQL_BLOB;
}

void TVdXSQLVAR::CheckArrayColumn() const {
  if (!IsArrayColumn() || !column_array_) {
    dbclient::RaiseClientError(59, {RelationNameField(*sql_var_) + "." + SqlNameField(*sql_var_)});
  }
}

void TVdXSQLVAR::SetArrayValue(const runtime::Variant& value) {
  CheckArrayColumn();
  auto* id = reinterpret_cast<ISC_QUAD*>(sql_var_->sqldata);
  column_array_->WriteSliceFromValue(value, id, query_->DatabaseHandleAddress(), query_->TransactionHandleAddress());
  const ISC_QUAD written = *id;
  SetAsQuad(written);
}

void TVdXSQLVAR::SetAsVariant(const runtime::Variant& value) {
  using namespace runtime;
  TVarType kind = value.VarType();
  const int32_t type = EffectiveSQLType();
  if ((type == SQL_TIMESTAMP || type == SQL_TYPE_DATE) &&
      (kind == varSmallint || kind == varInteger || kind == varSingle || kind == varDouble || kind == varCurrency ||
       kind == varShortInt || kind == varWord || kind == varLongWord || kind == varInt64)) {
    SetAsVariant(Variant::FromDate(value.ToDouble()));
    return;
  }
  if (value.IsNull()) {
    SetIsNull(true);
    return;
  }
  if (value.IsArray()) {
    if (IsArrayColumn()) {
      SetArrayValue(value);
      return;
    }
    if (!IsBlobOrArray()) return;
    // Only a one-dimensional array of bytes is a blob's body; any other array
    // holds records or element layouts that no reader could take apart.
    const SafeArray* array = value.ArrayValue();
    if (array->DimensionCount() != 1 || array->ElementType() != varByte) dbclient::RaiseClientError(33);
    TMemoryStream stream;
    dbclient::VariantArrayToStream(value, &stream);
    LoadValueStream(stream);
    return;
  }
  if (value.IsByRef()) {
    SetByReference(value);
    return;
  }
  switch (kind) {
    case varEmpty:
      SetIsNull(true);
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      SetAsInteger(value.ToInt32());
      return;
    case varLongWord:
      SetAsInt64(value.ToInt64());
      return;
    case varSingle:
    case varDouble:
      SetAsDouble(value.ToDouble());
      return;
    case varCurrency:
      SetAsCurrency(value.ToCurrency());
      return;
    case varDate:
      if (type == SQL_TYPE_TIME) {
        SetAsTime(value.ToDateTime());
      } else if (type == SQL_TYPE_DATE) {
        SetAsDate(value.ToDateTime());
      } else {
        SetAsDateTime(value.ToDateTime());
      }
      return;
    case varOleStr:
      SetAsWideString(value.ToWideString());
      return;
    case varBoolean:
      SetAsBoolean(value.ToBoolean());
      return;
    case varInt64:
      SetAsInt64(value.ToInt64());
      return;
    case varString:
      SetAsString(value.ToString());
      return;
    default:
      dbclient::RaiseClientError(2);
  }
}

void TVdXSQLVAR::SetByReference(const runtime::Variant& value) {
  using namespace runtime;
  switch (value.VarType() & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      SetAsInteger(value.Dereference().ToInt32());
      return;
    case varLongWord:
    case varInt64:
      SetAsInt64(value.Dereference().ToInt64());
      return;
    case varSingle:
    case varDouble:
      SetAsDouble(value.Dereference().ToDouble());
      return;
    case varCurrency:
      SetAsCurrency(value.Dereference().ToCurrency());
      return;
    case varDate:
    case varOleStr:
    case varVariant:
      SetAsVariant(value.Dereference());
      return;
    case varBoolean:
      SetAsBoolean(value.Dereference().ToBoolean());
      return;
    default:
      dbclient::RaiseClientError(2);
  }
}

}  // namespace sqllayer
