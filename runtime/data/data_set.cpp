/*
 * Keeps a dataset's rows in memory as records in rows_, laid out by a TRecordLayout with one slot
 * per field in fields_ order. Fields read and write values through GetFieldData, SetFieldData and
 * the blob calls, which end in WriteStored. Adding or removing a field, or storing a value too
 * wide for its slot, rebuilds the layout with Relayout, which also converts the edit buffers and
 * refreshes each field's cached place. Edit and Insert fill edit_row_, with a snapshot in
 * old_row_, until Post or Cancel. FollowState must run after any change to state, position or
 * records, because it caches the bytes that fields read.
 */
#include "runtime/data/data_set.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "runtime/data/field_error.h"

namespace runtime {

namespace {

// Each slot taken from the same slot.
std::vector<int> SameSlots(std::size_t count) {
  // With count 3 the sources are {0, 1, 2}, so every slot keeps its own data.
  std::vector<int> sources(count);
  std::iota(sources.begin(), sources.end(), 0);
  return sources;
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // The rows go first, so the fields leave without moving every record.
  rows_.Reset(rows_.Layout());
  editing_ = dsInactive;
  MoveTo(-1);
  while (!fields_.empty()) fields_.back()->SetDataSet(nullptr);
}

// Gives the 1-based number of the first definition with the field's name, or 0 when there is none.
int TDataSet::FieldDefNo(const TField& field) {
  auto def = std::find_if(field_defs_.begin(), field_defs_.end(),
                          [&](const TFieldDef& d) { return d.Name == field.FieldName(); });
  return def == field_defs_.end() ? 0 : static_cast<int>(def - field_defs_.begin()) + 1;
}

// Linear search by exact, case-sensitive name; the first match wins.
TField* TDataSet::FindField(const std::string& name) const {
  auto found = std::find_if(fields_.begin(), fields_.end(),
                            [&](const TField* field) { return field->FieldName() == name; });
  return found == fields_.end() ? nullptr : *found;
}

std::vector<TSlotKind> TDataSet::SlotKinds(const std::vector<std::size_t>& widths) const {
  std::vector<TSlotKind> kinds;
  for (std::size_t slot = 0; slot < fields_.size(); ++slot) {
    const TField& field = *fields_[slot];
    // Blob fields report DataSize 0, so their width comes only from widths.
    std::size_t width = static_cast<std::size_t>(std::max(field.DataSize(), 0));
    // A slot never becomes narrower than the width given for it, so relayouts keep values that
    // already fit.
    if (slot < widths.size()) width = std::max(width, widths[slot]);
    kinds.push_back({field.DataType() == ftBlob || field.DataType() == ftMemo, width});
  }
  return kinds;
}

void TDataSet::Relayout(const std::vector<TSlotKind>& kinds, const std::vector<int>& sources) {
  // Everything is converted before anything changes, so a failure leaves the
  // records as they were.
  const TRecordLayout layout(kinds);
  // The converted edit buffers are built before rows_ changes.
  TRecord edit_row;
  TRecord old_row;
  if (editing_ != dsInactive) {
    edit_row = ConvertRecord(rows_.Layout(), edit_row_.View(), layout, sources);
    old_row = ConvertRecord(rows_.Layout(), old_row_.View(), layout, sources);
  }
  rows_.Relayout(layout, sources);
  // The edit buffers are swapped in only after rows_.Relayout has returned, so a throw there
  // leaves them untouched.
  if (editing_ != dsInactive) {
    edit_row_ = std::move(edit_row);
    old_row_ = std::move(old_row);
  }
  // read_bytes_ points into the old records and must be taken again.
  FollowState();
  // Every field's cached place depends on the new layout.
  PlaceFields();
}

void TDataSet::PlaceFields() {
  for (TField* field : fields_) field->record_place_ = rows_.Layout().Place(field->record_slot_);
}

void TDataSet::AddField(TField& field) {
  std::vector<std::size_t> widths;
  for (int slot = 0; slot < rows_.Layout().SlotCount(); ++slot) widths.push_back(rows_.Layout().Kind(slot).Width);
  // With two fields the sources become {0, 1, -1}: the old slots keep their data and the new slot
  // takes none.
  std::vector<int> sources = SameSlots(fields_.size() + 1);
  sources.back() = -1;
  // The slot is set before the push, so SlotKinds sees the new field at the end.
  field.record_slot_ = static_cast<int>(fields_.size());
  fields_.push_back(&field);
  try {
    Relayout(SlotKinds(widths), sources);
  } catch (...) {
    fields_.pop_back();
    field.record_slot_ = -1;
    throw;
  }
}

void TDataSet::RemoveField(TField& field) {
  const int removed = field.record_slot_;
  std::vector<std::size_t> widths;
  std::vector<int> sources;
  for (int slot = 0; slot < rows_.Layout().SlotCount(); ++slot) {
    // Removing slot 1 of slots 0, 1 and 2 gives sources {0, 2}.
    if (slot == removed) continue;
    widths.push_back(rows_.Layout().Kind(slot).Width);
    sources.push_back(slot);
  }
  fields_.erase(fields_.begin() + removed);
  field.record_slot_ = -1;
  // Later fields move down by one, so each slot number matches its index again.
  for (std::size_t slot = 0; slot < fields_.size(); ++slot) fields_[slot]->record_slot_ = static_cast<int>(slot);
  Relayout(SlotKinds(widths), sources);
}

void TDataSet::Open() {
  if (Active()) return;
  BindFields(true);
  state_ = dsBrowse;
  // An empty dataset opens at eof with no current row.
  eof_ = IsEmpty();
  MoveTo(IsEmpty() ? -1 : 0);
}

void TDataSet::SetRows(const std::vector<Row>& rows) {
  // Each slot as wide as the longest of its values, so that none moves again.
  std::vector<std::size_t> widths(fields_.size());
  for (const Row& row : rows) {
    for (std::size_t slot = 0; slot < std::min(row.size(), widths.size()); ++slot) {
      // Null values do not widen a slot.
      if (row[slot]) widths[slot] = std::max(widths[slot], row[slot]->size());
    }
  }
  // Existing rows are dropped, and the layout is built from the measured widths.
  rows_.Reset(TRecordLayout(SlotKinds(widths)));
  MoveTo(-1);
  PlaceFields();
  const TRecord blank = rows_.Layout().Blank();
  TRecord record;
  for (const Row& row : rows) {
    // Each record starts as a copy of the blank record, so slots without a value keep its content.
    record = blank;
    for (std::size_t slot = 0; slot < std::min(row.size(), widths.size()); ++slot) {
      if (row[slot]) {
        rows_.Layout().Write(record.Bytes.data(), record.Blobs.data(), static_cast<int>(slot), *row[slot]);
      }
    }
    // Rows are appended in the given order.
    rows_.Insert(rows_.Count(), std::move(record));
  }
  eof_ = IsEmpty();
  MoveTo(IsEmpty() ? -1 : 0);
}

void TDataSet::First() {
  CheckBrowse();
  eof_ = IsEmpty();
  MoveTo(IsEmpty() ? -1 : 0);
}

void TDataSet::NextChecked() {
  CheckBrowse();
  // At eof, Next does nothing.
  if (eof_) return;
  if (current_ + 1 < rows_.Count()) {
    MoveTo(current_ + 1);
  } else {
    // Past the last row, eof is set and the current row stays where it was.
    eof_ = true;
    FollowState();
  }
}

TRecordView TDataSet::ReadRecord() const {
  // While editing, the dsOldValue state reads the snapshot and every other state reads the edit
  // row.
  if (editing_ != dsInactive) return (state_ == dsOldValue ? old_row_ : edit_row_).View();
  return rows_.View(current_);
}

void TDataSet::FollowState() {
  // With no edit and no current row there is nothing to read, and read_bytes_ is null.
  has_read_record_ = editing_ != dsInactive || current_ >= 0;
  read_bytes_ = has_read_record_ ? ReadRecord().Bytes : nullptr;
  // next_limit_ is 0 while inactive, editing or at eof.
  next_limit_ = Active() && editing_ == dsInactive && !eof_ ? rows_.Count() : 0;
}

void TDataSet::Close() {
  editing_ = dsInactive;
  state_ = dsInactive;
  FollowState();
  // Unbinding sets every data field's number to 0 and never throws.
  BindFields(false);
}

void TDataSet::BindFields(bool binding) {
  for (TField* field : fields_) {
    if (field->FieldKind() != fkData) continue;
    int field_no = 0;
    if (binding) {
      field_no = FieldDefNo(*field);
      // Open fails here before the state changes; data fields earlier in the list are already
      // bound.
      if (field_no == 0) throw EFieldError("Field '" + field->FieldName() + "' not found");
    }
    field->SetFieldNo(field_no);
  }
}

bool TDataSet::GetFieldData(const TField& field, void* buffer) const {
  const TStoredBytes value = StoredBytes(field);
  if (!value) return false;
  if (buffer != nullptr) {
    // The field's size may have changed since the value was stored: the
    // buffer takes exactly DataSize bytes, zero-filled beyond the value.
    const auto size = static_cast<std::size_t>(std::max(field.DataSize(), 0));
    const std::size_t copied = std::min(size, value->size());
    std::memcpy(buffer, value->data(), copied);
    std::memset(static_cast<char*>(buffer) + copied, 0, size - copied);
  }
  return true;
}

void TDataSet::WriteStored(const TField& field, TStoredBytes value) {
  CheckActive();
  if (editing_ == dsInactive) {
    // Outside editing, only fields that are not data fields may write, and only into the current
    // row.
    if (field.FieldKind() == fkData) throw EFieldError("Dataset not in edit or insert mode");
    if (current_ < 0) throw EFieldError("Cannot perform this operation on an empty dataset");
  }
  const int slot = field.record_slot_;
  // A null value needs no room and never causes a relayout.
  if (value && !rows_.Layout().Fits(slot, value->size())) {
    std::vector<std::size_t> widths;
    for (int other = 0; other < rows_.Layout().SlotCount(); ++other) {
      widths.push_back(rows_.Layout().Kind(other).Width);
    }
    // Twice as wide at least, so that growing values move the rows rarely.
    std::size_t& width = widths[static_cast<std::size_t>(slot)];
    // Width 10 with a 12-byte value grows to 20; a 30-byte value gives 30.
    width = std::max(value->size(), 2 * width);
    // The relayout comes before the write, so the slot now fits the value.
    Relayout(SlotKinds(widths), SameSlots(fields_.size()));
  }
  if (editing_ != dsInactive) {
    // While editing, values go into the edit row, not into the stored rows.
    rows_.Layout().Write(edit_row_.Bytes.data(), edit_row_.Blobs.data(), slot, value);
  } else {
    rows_.Write(current_, slot, value);
  }
}

void TDataSet::SetFieldData(const TField& field, const void* buffer) {
  if (buffer == nullptr) {
    WriteStored(field, std::nullopt);
  } else {
    // Exactly DataSize bytes are taken from the buffer.
    WriteStored(field, std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(field.DataSize())));
  }
}

bool TDataSet::GetBlobData(const TField& field, std::string& value) const {
  const TStoredBytes stored = StoredBytes(field);
  if (!stored) return false;
  value = *stored;
  return true;
}

void TDataSet::SetBlobData(const TField& field, const std::string* value) {
  // A null pointer stores null; an empty string stays a non-null empty value.
  WriteStored(field, value == nullptr ? TStoredBytes() : TStoredBytes(*value));
}

// Sets to null every value of this field equal to `value`, in all rows and the edit row; old_row_
// is left as it is.
void TDataSet::ClearStoredValue(const TField& field, std::string_view value) {
  // A field that has no slot in this dataset changes nothing.
  if (field.record_slot_ < 0) return;
  const TSlotPlace& place = field.record_place_;
  for (int row = 0; row < rows_.Count(); ++row) {
    const TStoredBytes stored = TRecordLayout::Read(rows_.View(row), place);
    if (stored && *stored == value) rows_.Write(row, field.record_slot_, std::nullopt);
  }
  if (editing_ != dsInactive) {
    const TStoredBytes stored = TRecordLayout::Read(edit_row_.View(), place);
    if (stored && *stored == value) {
      rows_.Layout().Write(edit_row_.Bytes.data(), edit_row_.Blobs.data(), field.record_slot_, std::nullopt);
    }
  }
  FollowState();
}

void TDataSet::RaiseClosed() { throw EFieldError("Cannot perform this operation on a closed dataset"); }

void TDataSet::RaiseEditing() { throw EFieldError("Dataset already in edit or insert mode"); }

void TDataSet::Edit() {
  CheckBrowse();
  // Edit needs a current row to copy.
  if (current_ < 0) throw EFieldError("Cannot perform this operation on an empty dataset");
  edit_row_ = rows_.Copy(current_);
  // The snapshot is what the dsOldValue state reads.
  old_row_ = edit_row_;
  editing_ = state_ = dsEdit;
  FollowState();
}

void TDataSet::Insert() {
  CheckBrowse();
  edit_row_ = rows_.Layout().Blank();
  old_row_ = edit_row_;
  editing_ = state_ = dsInsert;
  FollowState();
}

void TDataSet::Post() {
  CheckActive();
  if (editing_ == dsInactive) throw EFieldError("Dataset not in edit or insert mode");
  if (editing_ == dsInsert) {
    // The new row goes in at the current position, ahead of the current row; an empty dataset puts
    // it at 0.
    const int row = current_ < 0 ? 0 : current_;
    rows_.Insert(row, std::move(edit_row_));
    current_ = row;
    eof_ = false;
  } else {
    // Edit replaces the current row in place.
    rows_.Replace(current_, std::move(edit_row_));
  }
  edit_row_ = {};
  old_row_ = {};
  editing_ = dsInactive;
  state_ = dsBrowse;
  FollowState();
}

void TDataSet::Cancel() {
  edit_row_ = {};
  old_row_ = {};
  // The state returns to browse only when an edit was open; otherwise a state set with
  // SetTempState stays.
  if (editing_ != dsInactive) state_ = dsBrowse;
  editing_ = dsInactive;
  FollowState();
}

// The previous state is returned so the caller can pass it back to RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState previous = state_;
  state_ = state;
  FollowState();
  return previous;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  FollowState();
}

}  // namespace runtime
