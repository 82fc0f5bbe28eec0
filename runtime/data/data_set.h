#pragma once
// A dataset holding its rows in memory. Each field's value is kept in the
// field's native format (DataSize bytes) or as null. Data fields are bound to
// the field definitions by name when the dataset opens (BindFields); the
// other kinds keep their values with the current row as well.
//
// Editing: Edit or Insert, then SetFieldData through the fields, then Post
// (keeps the row) or Cancel (restores it). While editing, the old-value
// state reads the row as it was before Edit (null for an inserted row).
//
// Descendants that read their rows from elsewhere load them with SetRows
// (values in the order of Fields) and convert values in GetFieldData and
// SetFieldData through StoredValue and WriteSlot.
#include <optional>
#include <string>
#include <vector>

#include "runtime/component.h"
#include "runtime/data/field_def.h"

namespace runtime {

class TField;

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert, dsOldValue };

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  std::vector<TFieldDef>& FieldDefs() { return field_defs_; }
  const std::vector<TFieldDef>& FieldDefs() const { return field_defs_; }
  const std::vector<TField*>& Fields() const { return fields_; }
  // The field of that name, or nullptr.
  TField* FindField(const std::string& name) const;

  bool Active() const { return state_ != dsInactive; }
  virtual void Open();
  virtual void Close();
  TDataSetState State() const { return state_; }
  bool IsEmpty() const { return rows_.empty(); }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  // Moves to the first row, or to the next one; Eof once moved past the last
  // row (at once for an empty dataset). Both need the browse state.
  void First();
  void Next();
  bool Eof() const { return eof_; }

  // Gives each data field its 1-based column in FieldDefs (0 when unbinding);
  // a data field without a definition raises "Field '<name>' not found".
  void BindFields(bool binding);

  // Copies the field's value of the current row into `buffer` (when given,
  // exactly DataSize bytes: a shorter value is zero-filled, a longer one cut);
  // false when the value is null or there is no current row.
  virtual bool GetFieldData(const TField& field, void* buffer) const;
  // Stores `buffer` (DataSize bytes) as the field's value; nullptr stores
  // null. Data fields need the edit or insert state.
  virtual void SetFieldData(const TField& field, const void* buffer);

  // Values of any length (blobs): the same rules as GetFieldData and
  // SetFieldData.
  virtual bool GetBlobData(const TField& field, std::string& value) const;
  virtual void SetBlobData(const TField& field, const std::string* value);

  void Edit();
  void Insert();
  void Post();
  void Cancel();

  // Switches to `state` until RestoreState; returns the state to restore.
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state) { state_ = state; }

 protected:
  using Value = std::optional<std::string>;
  using Row = std::vector<Value>;

  // Replaces every row; each holds one value per field of Fields.
  void SetRows(std::vector<Row> rows);
  // The field's value in the row being read (the old row in the old-value
  // state); nullptr when there is no current row.
  const Value* StoredValue(const TField& field) const;
  // The field's value in the row being written, after the checks of
  // SetFieldData.
  Value& WriteSlot(const TField& field);

 private:
  friend class TField;

  void AddField(TField& field);
  void RemoveField(TField& field);
  int SlotOf(const TField& field) const;
  const Row* ReadRow() const;
  void CheckActive() const;
  void CheckBrowse() const;

  std::vector<TFieldDef> field_defs_;
  std::vector<TField*> fields_;
  std::vector<Row> rows_;
  int current_ = -1;
  bool eof_ = true;
  Row edit_row_;
  Row old_row_;
  TDataSetState state_ = dsInactive;
  // dsEdit or dsInsert while a row is being edited, else dsInactive.
  TDataSetState editing_ = dsInactive;
};

}  // namespace runtime
