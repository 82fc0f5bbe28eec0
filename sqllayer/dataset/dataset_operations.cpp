/*
 * Answers the questions that fields ask of a TVdSqlDataSet and moves array values between array
 * fields and the server. Column descriptors and scales come from the select query's prepared
 * columns, with field definitions refreshed on demand. The handle accessors forward to the
 * dataset's binding and update query. ReadArrayValue and WriteArrayValue share the dataset's cache
 * of written arrays: a write keeps its slice under the field name and array identifier, and a
 * later read in the same start of the update transaction returns that slice instead of the
 * server's copy.
 */
#include "sqllayer/dataset/dataset_operations.h"

#include <cstring>

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "sqllayer/fields/array_field.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

namespace {

// The scale reported for a null or non-data field; GetColumnScale returns it without touching the
// dataset.
constexpr int16_t kNoColumnScale = 100;

bool IsDataField(const runtime::TField* field) { return field != nullptr && field->FieldKind() == runtime::fkData; }

// Copies exactly sizeof(ISC_QUAD) bytes, so the buffer from ReadFieldArrayId must hold at least
// that many.
ISC_QUAD FieldArrayId(const TVdArray& array, const TVdArrayField& field) {
  ISC_QUAD id;
  std::memcpy(&id, array.ReadFieldArrayId(field).data(), sizeof id);
  return id;
}

}  // namespace

void GetColumnDescriptor(TVdSqlDataSet& data_set, const runtime::TField* field, XSQLVAR& descriptor) {
  // A field of any kind other than fkData has no column, so it gets a zeroed descriptor marked
  // with sqltype -1.
  if (!IsDataField(field)) {
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.sqltype = -1;
    return;
  }
  // Definitions are rebuilt when there are none or the statement is unprepared, because the column
  // list read below exists only for a prepared statement.
  if (data_set.FieldDefs().empty() || !data_set.SelectQuery().Prepared()) data_set.UpdateFieldDefs();
  // A closed dataset's field with FieldNo 0 is not bound yet. Binding gives it its 1-based number,
  // and FieldNo 1 then reads Var(0).
  if (!data_set.Active() && field->FieldNo() == 0) data_set.BindFields(true);
  std::memcpy(&descriptor, data_set.SelectQuery().GetColumns().Var(field->FieldNo() - 1).SqlVar(),
              sizeof descriptor);
}

int16_t GetColumnScale(TVdSqlDataSet& data_set, const runtime::TField* field) {
  if (!IsDataField(field)) return kNoColumnScale;
  XSQLVAR descriptor;
  GetColumnDescriptor(data_set, field, descriptor);
  return descriptor.sqlscale;
}

TVdSqlDatabase* GetDataSetDatabase(TVdSqlDataSet& data_set) { return data_set.DataSetBinding().Database(); }

isc_db_handle* DatabaseHandleAddress(TVdSqlDataSet& data_set) {
  return data_set.DataSetBinding().DatabaseHandleAddress();
}

isc_tr_handle* TransactionHandleAddress(TVdSqlDataSet& data_set) {
  return data_set.DataSetBinding().TransactionHandleAddress();
}

TVdSqlTransaction* GetUpdateTransaction(TVdSqlDataSet& data_set) { return data_set.UpdateQuery().GetTransaction(); }

void AutoStartUpdateTransaction(TVdSqlDataSet& data_set) {
  TVdSqlTransaction* transaction = GetUpdateTransaction(data_set);
  if (transaction != nullptr && !transaction->IsStarted() && data_set.AutoStartUpdate()) {
    transaction->StartTransaction();
  }
}

void CheckUpdateTransaction(TVdSqlDataSet& data_set) {
  TVdSqlTransaction* transaction = GetUpdateTransaction(data_set);
  if (transaction == nullptr) dbclient::RaiseClientError(22, {dbclient::FullComponentName(data_set.Owner())});
  // Past the null check, the transaction's own check decides whether it is in a transaction.
  transaction->CheckInTransaction();
}

void ReadArrayValue(TVdSqlDataSet& data_set, const TVdArrayField& field, runtime::Variant& value) {
  // Set first, so a column without an array object leaves the value False.
  value = runtime::Variant(false);
  TVdXSQLVAR& column = data_set.SelectQuery().ColumnByName(field.FieldName());
  if (column.ColumnArray() == nullptr) return;
  // Dropping slices of an ended start before the lookup means a new start never sees a slice
  // written in an earlier one.
  data_set.DropEndedArrays();
  const TVdArray& array = *column.ColumnArray();
  if (const std::vector<char>* written = data_set.WrittenArray(field.FieldName(), FieldArrayId(array, field))) {
    value = array.SliceValue(*written);
    return;
  }
  // Without a cached slice, the array is read from the server through the read transaction's
  // handle.
  value = array.ReadFieldSlice(field, DatabaseHandleAddress(data_set), TransactionHandleAddress(data_set));
}

void WriteArrayValue(TVdSqlDataSet& data_set, TVdArrayField& field, const runtime::Variant& value) {
  // Outside edit and insert states the call changes nothing, not even for Null.
  if (data_set.State() != runtime::dsEdit && data_set.State() != runtime::dsInsert) return;
  if (value.IsEmpty() || value.IsNull()) {
    field.Clear();
    return;
  }
  TVdXSQLVAR& column = data_set.SelectQuery().ColumnByName(field.FieldName());
  if (column.ColumnArray() == nullptr) return;
  // Before the new array's identifier reaches a row, where it could equal
  // one of an ended start.
  data_set.DropEndedArrays();
  AutoStartUpdateTransaction(data_set);
  // The auto-start runs before the check, so with AutoStartUpdate set a stopped update transaction
  // passes.
  CheckUpdateTransaction(data_set);
  const TVdArray& array = *column.ColumnArray();
  // The write uses the update transaction's handle, whereas ReadArrayValue reads through the read
  // transaction. GetUpdateTransaction cannot be null here, since CheckUpdateTransaction raised in
  // that case.
  std::vector<char> slice = array.WriteFieldSlice(value, field, DatabaseHandleAddress(data_set),
                                                  GetUpdateTransaction(data_set)->TRHandleAddress());
  // FieldArrayId runs after WriteFieldSlice, so the slice is kept under the identifier of the
  // array just written.
  data_set.KeepWrittenArray(field.FieldName(), FieldArrayId(array, field), std::move(slice));
}

}  // namespace sqllayer
