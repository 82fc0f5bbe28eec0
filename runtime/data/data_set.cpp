#include "runtime/data/data_set.h"

#include <algorithm>
#include <cstring>

#include "runtime/data/field.h"
#include "runtime/data/field_error.h"

namespace runtime {

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  while (!fields_.empty()) fields_.back()->SetDataSet(nullptr);
}

TField* TDataSet::FindField(const std::string& name) const {
  auto found = std::find_if(fields_.begin(), fields_.end(),
                            [&](const TField* field) { return field->FieldName() == name; });
  return found == fields_.end() ? nullptr : *found;
}

void TDataSet::AddField(TField& field) {
  fields_.push_back(&field);
  for (Row& row : rows_) row.emplace_back();
  if (editing_ != dsInactive) {
    edit_row_.emplace_back();
    old_row_.emplace_back();
  }
}

void TDataSet::RemoveField(TField& field) {
  const int slot = SlotOf(field);
  fields_.erase(fields_.begin() + slot);
  for (Row& row : rows_) row.erase(row.begin() + slot);
  if (editing_ != dsInactive) {
    edit_row_.erase(edit_row_.begin() + slot);
    old_row_.erase(old_row_.begin() + slot);
  }
}

int TDataSet::SlotOf(const TField& field) const {
  return static_cast<int>(std::find(fields_.begin(), fields_.end(), &field) - fields_.begin());
}

void TDataSet::Open() {
  if (Active()) return;
  BindFields(true);
  state_ = dsBrowse;
  current_ = rows_.empty() ? -1 : 0;
  eof_ = rows_.empty();
}

void TDataSet::SetRows(std::vector<Row> rows) {
  for (Row& row : rows) row.resize(fields_.size());
  rows_ = std::move(rows);
  current_ = rows_.empty() ? -1 : 0;
  eof_ = rows_.empty();
}

void TDataSet::First() {
  CheckBrowse();
  current_ = rows_.empty() ? -1 : 0;
  eof_ = rows_.empty();
}

void TDataSet::Next() {
  CheckBrowse();
  if (eof_) return;
  if (current_ + 1 < RecordCount()) {
    ++current_;
  } else {
    eof_ = true;
  }
}

void TDataSet::Close() {
  editing_ = dsInactive;
  state_ = dsInactive;
  BindFields(false);
}

void TDataSet::BindFields(bool binding) {
  for (TField* field : fields_) {
    if (field->FieldKind() != fkData) continue;
    int field_no = 0;
    if (binding) {
      auto def = std::find_if(field_defs_.begin(), field_defs_.end(),
                              [&](const TFieldDef& d) { return d.Name == field->FieldName(); });
      if (def == field_defs_.end()) throw EFieldError("Field '" + field->FieldName() + "' not found");
      field_no = static_cast<int>(def - field_defs_.begin()) + 1;
    }
    field->SetFieldNo(field_no);
  }
}

const TDataSet::Row* TDataSet::ReadRow() const {
  if (editing_ != dsInactive) return state_ == dsOldValue ? &old_row_ : &edit_row_;
  return current_ < 0 ? nullptr : &rows_[current_];
}

const TDataSet::Value* TDataSet::StoredValue(const TField& field) const {
  const Row* row = ReadRow();
  return row == nullptr ? nullptr : &(*row)[SlotOf(field)];
}

bool TDataSet::GetFieldData(const TField& field, void* buffer) const {
  const Value* value = StoredValue(field);
  if (value == nullptr || !*value) return false;
  if (buffer != nullptr) {
    // The field's size may have changed since the value was stored: the
    // buffer takes exactly DataSize bytes, zero-filled beyond the value.
    const auto size = static_cast<std::size_t>(std::max(field.DataSize(), 0));
    const std::size_t copied = std::min(size, (*value)->size());
    std::memcpy(buffer, (*value)->data(), copied);
    std::memset(static_cast<char*>(buffer) + copied, 0, size - copied);
  }
  return true;
}

TDataSet::Value& TDataSet::WriteSlot(const TField& field) {
  CheckActive();
  Row* row = nullptr;
  if (editing_ != dsInactive) {
    row = &edit_row_;
  } else if (field.FieldKind() == fkData) {
    throw EFieldError("Dataset not in edit or insert mode");
  } else if (current_ >= 0) {
    row = &rows_[current_];
  } else {
    throw EFieldError("Cannot perform this operation on an empty dataset");
  }
  return (*row)[SlotOf(field)];
}

void TDataSet::SetFieldData(const TField& field, const void* buffer) {
  Value& value = WriteSlot(field);
  if (buffer == nullptr) {
    value.reset();
  } else {
    value.emplace(static_cast<const char*>(buffer), static_cast<size_t>(field.DataSize()));
  }
}

bool TDataSet::GetBlobData(const TField& field, std::string& value) const {
  const Value* stored = StoredValue(field);
  if (stored == nullptr || !*stored) return false;
  value = **stored;
  return true;
}

void TDataSet::SetBlobData(const TField& field, const std::string* value) {
  Value& slot = WriteSlot(field);
  if (value == nullptr) {
    slot.reset();
  } else {
    slot = *value;
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EFieldError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() const {
  CheckActive();
  if (editing_ != dsInactive) throw EFieldError("Dataset already in edit or insert mode");
}

void TDataSet::Edit() {
  CheckBrowse();
  if (current_ < 0) throw EFieldError("Cannot perform this operation on an empty dataset");
  edit_row_ = rows_[current_];
  old_row_ = edit_row_;
  editing_ = state_ = dsEdit;
}

void TDataSet::Insert() {
  CheckBrowse();
  edit_row_.assign(fields_.size(), Value());
  old_row_ = edit_row_;
  editing_ = state_ = dsInsert;
}

void TDataSet::Post() {
  CheckActive();
  if (editing_ == dsInactive) throw EFieldError("Dataset not in edit or insert mode");
  if (editing_ == dsInsert) {
    current_ = current_ < 0 ? 0 : current_;
    eof_ = false;
    rows_.insert(rows_.begin() + current_, std::move(edit_row_));
  } else {
    rows_[current_] = std::move(edit_row_);
  }
  edit_row_.clear();
  old_row_.clear();
  editing_ = dsInactive;
  state_ = dsBrowse;
}

void TDataSet::Cancel() {
  edit_row_.clear();
  old_row_.clear();
  if (editing_ != dsInactive) state_ = dsBrowse;
  editing_ = dsInactive;
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState previous = state_;
  state_ = state;
  return previous;
}

}  // namespace runtime
