/*
 * Maps a described result column to a field type, a size and a concrete field object.
 * ColumnFieldType picks the type from the column's SQL type, scale and subtype, and
 * ColumnFieldSize derives the size from that type. ColumnFieldDef bundles the name, type and size.
 * CreateColumnField builds the matching class through NewField and applies that same definition,
 * so a created field and its definition agree in type and size.
 */
#include "sqllayer/dataset/column_fields.h"

#include <ibase.h>

#include "dbclient/vd_errors.h"
#include "sqllayer/fields/array_field.h"
#include "sqllayer/fields/bcd_field.h"
#include "sqllayer/fields/blob_field.h"
#include "sqllayer/fields/boolean_field.h"
#include "sqllayer/fields/date_field.h"
#include "sqllayer/fields/float_field.h"
#include "sqllayer/fields/integer_fields.h"
#include "sqllayer/fields/memo_field.h"
#include "sqllayer/fields/string_field.h"
#include "sqllayer/fields/time_fields.h"
#include "sqllayer/statement/xsqlvar.h"
#include "sqllayer/statement/sql_type_codes.h"

namespace sqllayer {

namespace {

constexpr int16_t kTextBlob = 1;

// Scaled SHORT and LONG columns become float fields, since the integer field classes hold no
// decimal places. INT64 always becomes BCD, whatever its scale. BLOB splits on its subtype into
// memo or plain blob. Any type not listed raises client error 30, which carries the type code.
runtime::TFieldType ColumnFieldType(TVdXSQLVAR& column) {
  switch (column.SQLType()) {
    case SQL_SHORT: return column.SQLScale() == 0 ? runtime::ftSmallint : runtime::ftFloat;
    case SQL_LONG: return column.SQLScale() == 0 ? runtime::ftInteger : runtime::ftFloat;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return runtime::ftFloat;
    case SQL_INT64: return runtime::ftBCD;
    case SQL_TEXT:
    case SQL_VARYING: return runtime::ftString;
    case SQL_BLOB: return column.SQLSubtype() == kTextBlob ? runtime::ftMemo : runtime::ftBlob;
    case SQL_QUAD: return runtime::ftBlob;
    case SQL_BOOLEAN:
    case kSqlBoolean16: return runtime::ftBoolean;
    case SQL_TYPE_DATE: return runtime::ftDate;
    case SQL_TYPE_TIME: return runtime::ftTime;
    case SQL_TIMESTAMP: return runtime::ftDateTime;
    case SQL_ARRAY: return runtime::ftBytes;
    default: dbclient::RaiseClientError(30, {column.SQLType()});
  }
}

// The size follows the type chosen above. For BCD it is the number of decimal places, the negated
// scale, so scale -2 gives size 2. For strings it is the column's sqllen in bytes, and for arrays
// the size of an ISC_QUAD identifier. Every other type gets 0.
int ColumnFieldSize(TVdXSQLVAR& column, runtime::TFieldType type) {
  switch (type) {
    case runtime::ftBCD: return -column.SQLScale();
    case runtime::ftString: return column.SqlVar()->sqllen;
    case runtime::ftBytes: return static_cast<int>(sizeof(ISC_QUAD));
    default: return 0;
  }
}

// Every type that ColumnFieldType returns has its own case except ftBytes, which reaches the
// default and gets an array field. `owner` is only passed to the constructor; the unique_ptr gives
// ownership to the caller.
std::unique_ptr<runtime::TField> NewField(runtime::TFieldType type, runtime::TComponent* owner) {
  switch (type) {
    case runtime::ftSmallint: return std::make_unique<TVdSmallIntField>(owner);
    case runtime::ftInteger: return std::make_unique<TVdIntegerField>(owner);
    case runtime::ftFloat: return std::make_unique<TVdFloatField>(owner);
    case runtime::ftBCD: return std::make_unique<TVdBCDField>(owner);
    case runtime::ftString: return std::make_unique<TVdStringField>(owner);
    case runtime::ftMemo: return std::make_unique<TVdMemoField>(owner);
    case runtime::ftBlob: return std::make_unique<TVdBlobField>(owner);
    case runtime::ftBoolean: return std::make_unique<TVdBooleanField>(owner);
    case runtime::ftDate: return std::make_unique<TVdDateField>(owner);
    case runtime::ftTime: return std::make_unique<TVdTimeField>(owner);
    case runtime::ftDateTime: return std::make_unique<TVdDateTimeField>(owner);
    default: return std::make_unique<TVdArrayField>(owner);  // ftBytes: an array column
  }
}

}  // namespace

runtime::TFieldDef ColumnFieldDef(TVdXSQLVAR& column) {
  const runtime::TFieldType type = ColumnFieldType(column);
  return {column.Name(), type, ColumnFieldSize(column, type)};
}

// The definition is built first, so a column of unknown type raises client error 30 before any
// field object exists.
std::unique_ptr<runtime::TField> CreateColumnField(TVdXSQLVAR& column, runtime::TComponent* owner) {
  const runtime::TFieldDef def = ColumnFieldDef(column);
  std::unique_ptr<runtime::TField> field = NewField(def.DataType, owner);
  field->SetFieldName(def.Name);
  field->SetSize(def.Size);
  // A text blob's character set is the low byte of its scale.
  if (auto* memo = dynamic_cast<TVdMemoField*>(field.get())) memo->SetCharSetId(column.SQLScale() & 0xFF);
  return field;
}

}  // namespace sqllayer
