/*
 * Binds a dataset to a database and transaction through a binding, a select query and an update
 * query. It builds field definitions and per-column descriptions from the select query's columns.
 * It converts field values between the base dataset's stored values and the forms fields read and
 * write. BCD values are kept as a 64-bit scaled integer, and a field whose DataSize is not 8 bytes
 * exchanges a TBcd instead. Strings are stored without their NUL and rejected when longer than the
 * field's size.
 */
#include "sqllayer/dataset/fib_sql_dataset.h"

#include <ibase.h>

#include <cstring>
#include <string>

#include "runtime/bcd.h"
#include "runtime/data/field.h"
#include "runtime/data/field_error.h"
#include "sqllayer/dataset/column_fields.h"
#include "sqllayer/dataset/native_values.h"
#include "sqllayer/statement/fib_xsqlda.h"
#include "sqllayer/statement/fib_xsqlvar.h"

namespace sqllayer {

namespace {

// The subtype value whose low byte marks a CHAR or VARCHAR column as binary in the field
// descriptions.
constexpr int kOctets = 1;

bool IsTextColumn(TFIBXSQLVAR& column) { return column.SQLType() == SQL_TEXT || column.SQLType() == SQL_VARYING; }

// A BCD field reads its own stored integer raw; every other reader of a BCD
// value (a base BCD field among them) receives a TBcd.
bool ReadsScaledInteger(const runtime::TField& field) { return field.DataSize() == sizeof(int64_t); }

}  // namespace

TFIBSqlDataSet::TFIBSqlDataSet(runtime::TComponent* owner)
    : runtime::TDataSet(owner), binding_(this), select_query_(this), update_query_(this) {}

TFIBSqlDataSet::~TFIBSqlDataSet() = default;

// The database goes to all three parts, while SetTransaction below reaches only the binding and
// the select query, leaving the update query's transaction as it was.
void TFIBSqlDataSet::SetDatabase(TFIBSqlDatabase* database) {
  binding_.SetDatabase(database);
  select_query_.SetDatabase(database);
  update_query_.SetDatabase(database);
}

void TFIBSqlDataSet::SetTransaction(TFIBSqlTransaction* transaction) {
  binding_.SetTransaction(transaction);
  select_query_.SetTransaction(transaction);
}

// Reads the select query's columns without preparing them. Definitions and descriptions are
// rebuilt in column order, so entry i matches FieldNo i + 1.
void TFIBSqlDataSet::UpdateFieldDefs() {
  TFIBXSQLDA& columns = select_query_.GetColumns();
  FieldDefs().clear();
  field_descriptions_.Clear();
  for (int32_t i = 0; i < columns.Count(); ++i) {
    TFIBXSQLVAR& column = columns.Var(i);
    FieldDefs().push_back(ColumnFieldDef(column));
    const XSQLVAR& record = *column.SqlVar();
    // For example, a VARCHAR with subtype 0x0101 has low byte 1 and is marked binary.
    field_descriptions_.Add({record.sqltype, record.sqlscale,
                             IsTextColumn(column) && (record.sqlsubtype & 0xFF) == kOctets});
  }
}

bool TFIBSqlDataSet::GetFieldData(const runtime::TField& field, void* buffer) const {
  // A null buffer only asks whether a value exists, which the base dataset answers.
  if (buffer == nullptr) return runtime::TDataSet::GetFieldData(field, buffer);
  if (field.DataType() == runtime::ftBCD && !ReadsScaledInteger(field)) {
    int64_t scaled = 0;
    const Value* value = StoredValue(field);
    // No slot, or an empty one, means SQL NULL.
    if (value == nullptr || !*value) return false;
    std::memcpy(&scaled, (*value)->data(), sizeof scaled);
    // Size is the number of decimal places: stored 12345 with Size 2 gives the TBcd 123.45.
    const runtime::TBcd bcd = ScaledToBcd(scaled, field.Size());
    std::memcpy(buffer, &bcd, sizeof bcd);
    return true;
  }
  if (!runtime::TDataSet::GetFieldData(field, buffer)) return false;
  // A text stored before its field's size shrank still ends with NUL.
  if (field.DataType() == runtime::ftString && field.Size() >= 0) static_cast<char*>(buffer)[field.Size()] = '\0';
  return true;
}

void TFIBSqlDataSet::SetFieldData(const runtime::TField& field, const void* buffer) {
  if (buffer == nullptr) {
    runtime::TDataSet::SetFieldData(field, buffer);
  } else if (field.DataType() == runtime::ftString) {
    // The text up to its NUL, which may lie beyond DataSize.
    const auto* text = static_cast<const char*>(buffer);
    // strnlen scans at most Size + 1 bytes, enough to tell a text of exactly Size bytes from a
    // longer one. With Size 3, "abcd" gives 4 and raises.
    const std::size_t length = strnlen(text, static_cast<std::size_t>(field.Size()) + 1);
    if (length > static_cast<std::size_t>(field.Size())) {
      throw runtime::EFieldError("Value of field '" + field.DisplayName() + "' is longer than " +
                                 std::to_string(field.Size()) + " bytes");
    }
    // Stored without its NUL, only the counted bytes.
    WriteSlot(field).emplace(text, length);
  } else if (field.DataType() == runtime::ftBCD && !ReadsScaledInteger(field)) {
    runtime::TBcd bcd;
    std::memcpy(&bcd, buffer, sizeof bcd);
    // For example, a TBcd of 1.5 on a field of Size 2 is stored as 150.
    const int64_t scaled = BcdToScaled(bcd, field.Size());
    WriteSlot(field).emplace(reinterpret_cast<const char*>(&scaled), sizeof scaled);
  } else {
    runtime::TDataSet::SetFieldData(field, buffer);
  }
}

}  // namespace sqllayer
