#pragma once
// TVdSqlDataSet: the layer's dataset. Open prepares SelectQuery when it is
// not prepared, describes its columns as field definitions and
// FieldDescriptions, creates a field of the column's class for each column
// when the dataset has no fields of its own, executes the statement and
// fetches every row into memory, ending the cursor but keeping the statement
// (also with FreeHandleOnClose), whose columns the fields reach. Close
// forgets the rows, frees the fields that Open created, and with
// FreeHandleOnClose frees the statement.
//
// Rows hold each field's value in the field's native format: int32, int16,
// time int32 ms, date int32 day number, date-time double ms, float double,
// BCD the number times 10^Size as int64 (read in place by the layer's BCD
// field, handed over as a TBcd to every other reader),
// Boolean the column's integer in DataSize bytes, string the bytes up to Size
// with a NUL (an empty text as null when the string field's EmptyStrToNull
// is set), blob and memo the body's bytes, array the 8-byte identifier.
// Post keeps a row in memory; only array values reach the server (through
// the update transaction, see the dataset operations), as new arrays that no
// row holds. The server reads such an array only once a row holds it, so the
// dataset keeps the slices it wrote, by field and identifier, and an array
// field reads them back from there. The server numbers these arrays per
// transaction and drops them when it ends, so the slices are kept for the
// update transaction's current start (StartNumber) only. Once it has
// committed or rolled back, the next array read or write of the dataset
// drops them, and the rows that hold their identifiers become null there:
// another transaction may give the same identifier to another array.
#include <ibase.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/data_set.h"
#include "sqllayer/dataset/field_description_list.h"
#include "sqllayer/statement/sql_binding.h"
#include "sqllayer/statement/sql_query.h"

namespace sqllayer {

class TVdSqlDatabase;
class TVdSqlTransaction;

class TVdSqlDataSet : public runtime::TDataSet {
 public:
  explicit TVdSqlDataSet(runtime::TComponent* owner = nullptr);
  ~TVdSqlDataSet() override;

  // The statement that reads the rows.
  TVdSqlQuery& SelectQuery() { return select_query_; }
  // Its transaction is the dataset's update transaction.
  TVdSqlQuery& UpdateQuery() { return update_query_; }
  // The dataset's database and read transaction.
  TVdSqlBinding& DataSetBinding() { return binding_; }
  // The database of DataSetBinding and both queries.
  void SetDatabase(TVdSqlDatabase* database);
  // The read transaction of DataSetBinding and SelectQuery.
  void SetTransaction(TVdSqlTransaction* transaction);
  void SetUpdateTransaction(TVdSqlTransaction* transaction) { update_query_.SetTransaction(transaction); }

  // One entry per column, filled when the field definitions are.
  TFieldDescriptionList& FieldDescriptions() { return field_descriptions_; }
  const TFieldDescriptionList& FieldDescriptions() const { return field_descriptions_; }
  // The initial EmptyStrToNull of the dataset's string fields (off).
  bool EmptyStrAsNull() const { return empty_str_as_null_; }
  void SetEmptyStrAsNull(bool value) { empty_str_as_null_ = value; }
  // Start the update transaction before an array is written (off).
  bool AutoStartUpdate() const { return auto_start_update_; }
  void SetAutoStartUpdate(bool value) { auto_start_update_ = value; }
  // Text of character sets other than NONE and OCTETS travels as UTF-8; Open
  // sets it when the connection's character set is UTF-8 and otherwise keeps
  // what the application set.
  bool TextIsUtf8() const { return text_is_utf8_; }
  void SetTextIsUtf8(bool value) { text_is_utf8_ = value; }

  void Open() override;
  void Close() override;
  // Prepares SelectQuery when it is not prepared and makes FieldDefs and
  // FieldDescriptions those of its columns.
  void UpdateFieldDefs();

  // The column that SelectQuery's name lookup finds for the field's name
  // (the database's name rules: case, quotes, dialect), while the field
  // definitions are its columns.
  int FieldDefNo(const runtime::TField& field) override;

  // Drops the slices written in an update transaction's start that has
  // ended, and makes null the array fields of the rows that hold them.
  void DropEndedArrays();
  // The slice written for the array field `field_name` under the identifier
  // `id` while this dataset was open, in the update transaction's current
  // start; null when there is none.
  const std::vector<char>* WrittenArray(const std::string& field_name, const ISC_QUAD& id) const;
  // Keeps a slice written in the update transaction's current start (after
  // DropEndedArrays).
  void KeepWrittenArray(const std::string& field_name, const ISC_QUAD& id, std::vector<char> slice);

  bool GetFieldData(const runtime::TField& field, void* buffer) const override;
  void SetFieldData(const runtime::TField& field, const void* buffer) override;

 private:
  void CreateDefaultFields();
  // Executes SelectQuery and reads every row; the cursor ends closed.
  std::vector<Row> FetchRows();

  TVdSqlBinding binding_;
  TVdSqlQuery select_query_;
  TVdSqlQuery update_query_;
  TFieldDescriptionList field_descriptions_;
  bool empty_str_as_null_ = false;
  bool auto_start_update_ = false;
  bool text_is_utf8_ = false;
  // The fields Open made because the dataset had none; Close frees them.
  std::vector<std::unique_ptr<runtime::TField>> default_fields_;
  // The StartNumber of the update transaction, 0 without one.
  uint64_t UpdateStartNumber() const;

  // The slices of the arrays written while open, by field name and
  // identifier, and the update transaction's start they were written in.
  std::map<std::pair<std::string, uint64_t>, std::vector<char>> written_arrays_;
  uint64_t written_arrays_start_ = 0;
};

}  // namespace sqllayer
