/*
 * Implements TVdSqlDataSet, a dataset that loads all rows of its select query into memory on Open.
 * Open prepares the statement and rebuilds the field definitions, creates default fields when
 * there are none, and binds them. It then fetches every row, converting each data column to the
 * field's stored bytes. The cursor closes after fetching but the statement stays, so fields can
 * still reach their column descriptors. The dataset also caches array slices written through the
 * update transaction, keyed by field name and array identifier and tied to that transaction's
 * current start. It converts BCD and string values between stored and field forms.
 */
#include "sqllayer/dataset/sql_dataset.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/bcd.h"
#include "runtime/data/field.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/dataset/column_fields.h"
#include "sqllayer/dataset/native_values.h"
#include "sqllayer/fields/bcd_field.h"
#include "sqllayer/fields/string_field.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"
#include "sqllayer/statement/query_execution.h"

namespace sqllayer {

namespace {

// The subtype value whose low byte marks a CHAR or VARCHAR column as binary text.
constexpr int kOctets = 1;

// Ends the query's cursor and keeps its statement, whose columns the fields
// reach while the dataset is open, also with FreeHandleOnClose.
void CloseCursor(TVdSqlQuery& query) {
  const TQueryOptions options = query.QueryOptions();
  query.SetQueryOptions(options & ~FreeHandleOnClose);
  // Restore puts the saved options back even when Close throws, so the query's FreeHandleOnClose
  // setting survives the call.
  struct Restore {
    TVdSqlQuery& query;
    TQueryOptions options;
    ~Restore() { query.SetQueryOptions(options); }
  } restore{query, options};
  query.Close();
}

bool IsTextColumn(TVdXSQLVAR& column) { return column.SQLType() == SQL_TEXT || column.SQLType() == SQL_VARYING; }

// The layer's BCD field hands over its stored integer and reads it in place
// (StoredBytes); every other reader and writer of a BCD value (a base or a
// calculated BCD field, BcdFieldToVariant) uses a TBcd.
bool WritesScaledInteger(const runtime::TField& field) {
  const auto* bcd = dynamic_cast<const TVdBCDField*>(&field);
  return bcd != nullptr && !bcd->Calculated();
}

// A string field that stores an empty text as null.
bool EmptyTextIsNull(const runtime::TField& field) {
  const auto* text = dynamic_cast<const TVdStringField*>(&field);
  return text != nullptr && text->EmptyStrToNull();
}

}  // namespace

TVdSqlDataSet::TVdSqlDataSet(runtime::TComponent* owner)
    : runtime::TDataSet(owner), binding_(this), select_query_(this), update_query_(this) {}

TVdSqlDataSet::~TVdSqlDataSet() = default;

void TVdSqlDataSet::SetDatabase(TVdSqlDatabase* database) {
  binding_.SetDatabase(database);
  select_query_.SetDatabase(database);
  update_query_.SetDatabase(database);
}

void TVdSqlDataSet::SetTransaction(TVdSqlTransaction* transaction) {
  binding_.SetTransaction(transaction);
  select_query_.SetTransaction(transaction);
}

void TVdSqlDataSet::Open() {
  // Open on an active dataset does nothing.
  if (Active()) return;
  UpdateFieldDefs();
  TVdSqlDatabase* database = binding_.Database();
  // Open sets the flag only when the database uses UTF-8 and never clears it.
  if (database != nullptr && database->IsUtf8CharSet()) text_is_utf8_ = true;
  try {
    // Default fields are made only when the dataset has none. default_fields_ owns them, and Close
    // or a failed Open releases them.
    if (Fields().empty()) CreateDefaultFields();
    // Binding must come before FetchRows, which locates each field's column by FieldNo - 1.
    BindFields(true);
    SetRows(FetchRows());
    runtime::TDataSet::Open();
  } catch (...) {
    // A dataset that did not open keeps neither rows nor the fields made
    // for this statement, so the next Open starts afresh.
    SetRows({});
    BindFields(false);
    default_fields_.clear();
    throw;
  }
}

void TVdSqlDataSet::Close() {
  // The base dataset closes first, then the rows, default fields and cached array slices go.
  runtime::TDataSet::Close();
  SetRows({});
  default_fields_.clear();
  written_arrays_.clear();
  // The statement kept for the fields goes now when the query frees it on
  // closing.
  if ((select_query_.QueryOptions() & FreeHandleOnClose) != 0) select_query_.Close();
}

namespace {

// The identifier's 8 bytes become a number so they can serve as part of a map key.
uint64_t IdKey(const ISC_QUAD& id) {
  uint64_t key;
  std::memcpy(&key, &id, sizeof key);
  return key;
}

}  // namespace

// Gives 0 when the update query has no transaction, so slices kept without one match only while
// there is still none.
uint64_t TVdSqlDataSet::UpdateStartNumber() const {
  const TVdSqlTransaction* transaction = update_query_.GetTransaction();
  return transaction == nullptr ? 0 : transaction->StartNumber();
}

void TVdSqlDataSet::DropEndedArrays() {
  // Nothing happens while the cache is empty or still belongs to the current start.
  if (written_arrays_.empty() || written_arrays_start_ == UpdateStartNumber()) return;
  for (const auto& [key, slice] : written_arrays_) {
    if (const runtime::TField* field = FindField(key.first)) {
      // Fields removed since the write are skipped. For the others, ClearStoredValue receives the
      // identifier's 8 bytes.
      ClearStoredValue(*field, std::string_view(reinterpret_cast<const char*>(&key.second), sizeof key.second));
    }
  }
  written_arrays_.clear();
}

const std::vector<char>* TVdSqlDataSet::WrittenArray(const std::string& field_name, const ISC_QUAD& id) const {
  // Slices of another start are never returned, even before DropEndedArrays has run.
  if (written_arrays_start_ != UpdateStartNumber()) return nullptr;
  const auto found = written_arrays_.find({field_name, IdKey(id)});
  return found == written_arrays_.end() ? nullptr : &found->second;
}

void TVdSqlDataSet::KeepWrittenArray(const std::string& field_name, const ISC_QUAD& id, std::vector<char> slice) {
  // Older slices are dropped first, then the cache is tied to the current start, so it never mixes
  // starts. A second write under the same field and identifier replaces the slice.
  DropEndedArrays();
  written_arrays_start_ = UpdateStartNumber();
  written_arrays_[{field_name, IdKey(id)}] = std::move(slice);
}

void TVdSqlDataSet::CreateDefaultFields() {
  TVdXSQLDA& columns = select_query_.GetColumns();
  for (int32_t i = 0; i < columns.Count(); ++i) {
    // `this` owns each field as component owner and default_fields_ holds it; SetDataSet attaches
    // it to this dataset.
    default_fields_.push_back(CreateColumnField(columns.Var(i), this));
    default_fields_.back()->SetDataSet(this);
  }
}

std::vector<runtime::TDataSet::Row> TVdSqlDataSet::FetchRows() {
  // The cursor opens here; every row is read into memory before returning.
  Execute(select_query_);
  std::vector<Row> rows;
  try {
    TVdXSQLDA& columns = select_query_.GetColumns();
    while (Fetch(select_query_)) {
      Row& row = rows.emplace_back();
      for (const runtime::TField* field : Fields()) {
        if (field->FieldKind() == runtime::fkData) {
          // Each row has one entry per field, in Fields order. Data fields read column FieldNo -
          // 1, and other fields get an empty slot.
          row.push_back(NativeColumnValue(*field, columns.Var(field->FieldNo() - 1)));
        } else {
          row.emplace_back();
        }
      }
    }
  } catch (...) {
    // The cursor is closed on failure too, and an error from that close is swallowed.
    try {
      CloseCursor(select_query_);
    } catch (...) {
      // The error that ended the reading is the one to report.
    }
    throw;
  }
  CloseCursor(select_query_);
  return rows;
}

void TVdSqlDataSet::UpdateFieldDefs() {
  // Preparing describes the columns that ColumnFieldDef and the descriptions read.
  select_query_.Prepare();
  TVdXSQLDA& columns = select_query_.GetColumns();
  FieldDefs().clear();
  field_descriptions_.Clear();
  for (int32_t i = 0; i < columns.Count(); ++i) {
    TVdXSQLVAR& column = columns.Var(i);
    FieldDefs().push_back(ColumnFieldDef(column));
    const XSQLVAR& record = *column.SqlVar();
    field_descriptions_.Add({record.sqltype, record.sqlscale,
                             IsTextColumn(column) && (record.sqlsubtype & 0xFF) == kOctets});
  }
}

int TVdSqlDataSet::FieldDefNo(const runtime::TField& field) {
  TVdXSQLDA& columns = select_query_.GetColumns();
  // When the counts differ, the definitions do not come from this statement's columns, so the base
  // numbering applies. Otherwise the column is found by name: 1-based, or 0 when there is none.
  if (static_cast<std::size_t>(columns.Count()) != FieldDefs().size()) return runtime::TDataSet::FieldDefNo(field);
  const TVdXSQLVAR* column = columns.FindByName(field.FieldName());
  return column == nullptr ? 0 : column->Index() + 1;
}

bool TVdSqlDataSet::GetFieldData(const runtime::TField& field, void* buffer) const {
  if (buffer == nullptr) return runtime::TDataSet::GetFieldData(field, buffer);
  // The stored BCD value is always a scaled integer, and this always hands back a TBcd.
  if (field.DataType() == runtime::ftBCD) {
    int64_t scaled = 0;
    const runtime::TStoredBytes value = StoredBytes(field);
    if (!value) return false;
    // At most 8 bytes go into the zeroed integer, so a shorter stored value cannot overrun it.
    std::memcpy(&scaled, value->data(), std::min(value->size(), sizeof scaled));
    const runtime::TBcd bcd = ScaledToBcd(scaled, field.Size());
    std::memcpy(buffer, &bcd, sizeof bcd);
    return true;
  }
  if (!runtime::TDataSet::GetFieldData(field, buffer)) return false;
  // A text stored before its field's size shrank still ends with NUL.
  if (field.DataType() == runtime::ftString && field.Size() >= 0) static_cast<char*>(buffer)[field.Size()] = '\0';
  return true;
}

void TVdSqlDataSet::SetFieldData(const runtime::TField& field, const void* buffer) {
  if (buffer == nullptr) {
    runtime::TDataSet::SetFieldData(field, buffer);
  } else if (field.DataType() == runtime::ftString) {
    // The text up to its NUL, which may lie beyond DataSize.
    const auto* text = static_cast<const char*>(buffer);
    // With Size 3, "abcd" gives length 4 and raises, while "abc" passes.
    const std::size_t length = strnlen(text, static_cast<std::size_t>(field.Size()) + 1);
    if (length > static_cast<std::size_t>(field.Size())) RaiseTextTooLong(field);
    // An empty text on a field with EmptyStrToNull becomes SQL NULL instead of zero bytes.
    if (length == 0 && EmptyTextIsNull(field)) {
      WriteStored(field, std::nullopt);
    } else {
      WriteStored(field, std::string_view(text, length));
    }
  } else if (field.DataType() == runtime::ftBCD && !WritesScaledInteger(field)) {
    runtime::TBcd bcd;
    std::memcpy(&bcd, buffer, sizeof bcd);
    const int64_t scaled = BcdToScaled(bcd, field.Size());
    WriteStored(field, std::string_view(reinterpret_cast<const char*>(&scaled), sizeof scaled));
  } else {
    runtime::TDataSet::SetFieldData(field, buffer);
  }
}

}  // namespace sqllayer
