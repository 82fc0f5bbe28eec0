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
// Each row is one record with a fixed slot per field (see TRecordLayout);
// StoredBytes reads a value in place, without a copy.
//
// Descendants that read their rows from elsewhere load them with SetRows
// (values in the order of Fields) and convert values in GetFieldData and
// SetFieldData through StoredBytes and WriteStored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/component.h"
#include "runtime/data/field.h"
#include "runtime/data/field_def.h"
#include "runtime/data/record_rows.h"

namespace runtime {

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
  bool IsEmpty() const { return rows_.Count() == 0; }
  int RecordCount() const { return rows_.Count(); }
  // Moves to the first row, or to the next one; Eof once moved past the last
  // row (at once for an empty dataset). Both need the browse state.
  void First();
  void Next() {
    // While browsing before Eof the row count bounds the move, so moving on
    // takes one test; every other case goes through the checks.
    const int next = current_ + 1;
    if (next < next_limit_) [[likely]] {
      current_ = next;
      read_bytes_ = rows_.View(next).Bytes;
      has_read_record_ = true;
    } else {
      NextChecked();
    }
  }
  bool Eof() const { return eof_; }

  // Gives each data field its 1-based column in FieldDefs (0 when unbinding);
  // a data field without a definition raises "Field '<name>' not found".
  void BindFields(bool binding);
  // The 1-based definition a data field binds to, 0 for none: here the
  // definition of exactly the field's name.
  virtual int FieldDefNo(const TField& field);

  // Copies the field's value of the current row into `buffer` (when given,
  // exactly DataSize bytes: a shorter value is zero-filled, a longer one cut);
  // false when the value is null or there is no current row.
  virtual bool GetFieldData(const TField& field, void* buffer) const;
  // Stores `buffer` (DataSize bytes) as the field's value; nullptr stores
  // null. Data fields need the edit or insert state.
  virtual void SetFieldData(const TField& field, const void* buffer);

  // The field's value as stored in the row being read (the old row in the
  // old-value state), in place; nullopt when it is null or there is no
  // current row. A field whose dataset hands over its stored bytes
  // unchanged may read them here instead of through GetFieldData.
  TStoredBytes StoredBytes(const TField& field) const {
    if (!has_read_record_) [[unlikely]] return std::nullopt;
    if (field.record_place_.Beside) [[unlikely]] return TRecordLayout::Read(ReadRecord(), field.record_place_);
    return TRecordLayout::ReadInBuffer(read_bytes_, field.record_place_);
  }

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
  void RestoreState(TDataSetState state);

 protected:
  using Row = std::vector<TStoredValue>;

  // Replaces every row; each holds one value per field of Fields.
  void SetRows(const std::vector<Row>& rows);
  // Stores `value` (nullopt for null) as the field's value in the row being
  // written, after the checks of SetFieldData.
  void WriteStored(const TField& field, TStoredBytes value);
  // Makes the field's value null in every row that holds `value`, the row
  // being edited included, in any state.
  void ClearStoredValue(const TField& field, std::string_view value);

 private:
  friend class TField;

  void AddField(TField& field);
  void RemoveField(TField& field);
  // The slot kinds of Fields, at least `widths` wide where given.
  std::vector<TSlotKind> SlotKinds(const std::vector<std::size_t>& widths = {}) const;
  // Moves every record to `kinds`, slot i taking slot `sources[i]`.
  void Relayout(const std::vector<TSlotKind>& kinds, const std::vector<int>& sources);
  // Tells each field where its value lies in the records' layout.
  void PlaceFields();
  // Makes `row` the current row (-1 for none); again after the rows moved.
  void MoveTo(int row) {
    current_ = row;
    FollowState();
  }
  // Next past the fast path: the checks, Eof at the last row.
  void NextChecked();
  // The record StoredBytes reads: the row being edited, its old values in
  // the old-value state, else the current row's record (which must exist).
  TRecordView ReadRecord() const;
  // Sets read_bytes_ and next_limit_ from the state, the current row, the
  // rows and the edited row; called after any of them changes.
  void FollowState();
  void CheckActive() const {
    if (!Active()) RaiseClosed();
  }
  void CheckBrowse() const {
    CheckActive();
    if (editing_ != dsInactive) RaiseEditing();
  }
  [[noreturn]] static void RaiseClosed();
  [[noreturn]] static void RaiseEditing();

  std::vector<TFieldDef> field_defs_;
  std::vector<TField*> fields_;
  TRecordRows rows_;
  int current_ = -1;
  // The buffer of ReadRecord, kept while the record stays; has_read_record_
  // is false when there is none.
  const char* read_bytes_ = nullptr;
  bool has_read_record_ = false;
  // The row count while Next may simply move on (active, not editing, not
  // at Eof), else 0.
  int next_limit_ = 0;
  bool eof_ = true;
  TRecord edit_row_;
  TRecord old_row_;
  TDataSetState state_ = dsInactive;
  // dsEdit or dsInsert while a row is being edited, else dsInactive.
  TDataSetState editing_ = dsInactive;
};

inline std::optional<std::string_view> TField::StoredBytes() const {
  if (data_set_ == nullptr) return std::nullopt;
  return data_set_->StoredBytes(*this);
}

}  // namespace runtime
