#pragma once
// The questions the layer's fields ask their dataset about the columns under
// them, and the array transfers of array fields.
//
// GetColumnDescriptor copies the column's whole XSQLVAR record; for no field
// or a field that is not fkData the copy is zero with sqltype -1. Asking for a
// descriptor can prepare SelectQuery (and updates the field definitions when
// there are none, binding the fields of a closed dataset). A FieldNo beyond
// the columns raises client error 23.
//
// CheckUpdateTransaction raises client error 22 "Transaction not assigned for
// <owner>." naming the dataset's owner when UpdateQuery has no transaction,
// and otherwise what the transaction's CheckInTransaction raises.
#include <ibase.h>

#include <cstdint>

#include "runtime/data/field.h"
#include "runtime/variant.h"

namespace sqllayer {

class TVdArrayField;
class TVdSqlDataSet;
class TVdSqlDatabase;
class TVdSqlTransaction;

void GetColumnDescriptor(TVdSqlDataSet& data_set, const runtime::TField* field, XSQLVAR& descriptor);
// The column's sqlscale; 100 for no field or a field that is not fkData.
int16_t GetColumnScale(TVdSqlDataSet& data_set, const runtime::TField* field);

// The database of DataSetBinding, and the addresses of its handle and of the
// read transaction's handle (the binding's checks apply).
TVdSqlDatabase* GetDataSetDatabase(TVdSqlDataSet& data_set);
isc_db_handle* DatabaseHandleAddress(TVdSqlDataSet& data_set);
isc_tr_handle* TransactionHandleAddress(TVdSqlDataSet& data_set);

// The transaction of UpdateQuery, or null.
TVdSqlTransaction* GetUpdateTransaction(TVdSqlDataSet& data_set);
// Starts the update transaction when there is one, it is not started and
// AutoStartUpdate is set.
void AutoStartUpdateTransaction(TVdSqlDataSet& data_set);
void CheckUpdateTransaction(TVdSqlDataSet& data_set);

// `value` becomes False, then, when the field's column (client error 41 when
// SelectQuery has none of that name) has an array object, the whole array of
// the field's identifier: the slice this dataset wrote under it in the update
// transaction's current start, or else the server's. Slices of an ended start
// are dropped first (DropEndedArrays).
void ReadArrayValue(TVdSqlDataSet& data_set, const TVdArrayField& field, runtime::Variant& value);
// Only while the dataset edits or inserts: Empty or Null clears the field;
// any other value is written as a new array through the update transaction
// (started first when AutoStartUpdate says so), its identifier stored in the
// field and its slice kept by the dataset for that transaction's start. No
// row holds the new array until the program stores its identifier in one. A
// column without an array object takes nothing.
void WriteArrayValue(TVdSqlDataSet& data_set, TVdArrayField& field, const runtime::Variant& value);

}  // namespace sqllayer
