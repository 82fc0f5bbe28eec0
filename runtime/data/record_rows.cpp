/*
 * Keeps a dataset's rows as two flat arrays: row i's buffer starts at i * RecordSize in bytes_,
 * and its values beside the buffer start at i * BlobCount in blobs_. Every offset comes from
 * layout_, so both arrays must hold exactly count_ records of that layout. Rows are read, written
 * or copied through those offsets, inserted or replaced whole, and rebuilt by Relayout when the
 * layout changes.
 */
#include "runtime/data/record_rows.h"

#include <algorithm>
#include <iterator>

namespace runtime {

void TRecordRows::Write(int row, int slot, TStoredBytes value) {
  const auto index = static_cast<std::size_t>(row);
  // The caller checks Fits first; a value too wide for its slot needs a new layout and Relayout,
  // not this call.
  layout_.Write(bytes_.data() + index * layout_.RecordSize(), blobs_.data() + index * layout_.BlobCount(), slot,
                value);
}

TRecord TRecordRows::Copy(int row) const {
  const TRecordView view = View(row);
  // The copy is detached from the shared arrays, so editing it leaves the stored row as it was
  // until Replace or Insert puts it back.
  return {std::vector<char>(view.Bytes, view.Bytes + layout_.RecordSize()),
          std::vector<TStoredValue>(view.Blobs, view.Blobs + layout_.BlobCount())};
}

void TRecordRows::Insert(int row, TRecord record) {
  const auto index = static_cast<std::size_t>(row);
  // The record must be of this layout (RecordSize bytes, BlobCount values), or every later row's
  // offset shifts. Example: row 2 with RecordSize 40 lands at byte 80; later rows move up, and
  // views taken earlier may no longer be valid.
  bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(index * layout_.RecordSize()), record.Bytes.begin(),
                record.Bytes.end());
  blobs_.insert(blobs_.begin() + static_cast<std::ptrdiff_t>(index * layout_.BlobCount()),
                std::make_move_iterator(record.Blobs.begin()), std::make_move_iterator(record.Blobs.end()));
  ++count_;
}

void TRecordRows::Replace(int row, TRecord record) {
  const auto index = static_cast<std::size_t>(row);
  // Writes over the existing row without resizing, so the record must have exactly this layout's
  // sizes.
  std::copy(record.Bytes.begin(), record.Bytes.end(),
            bytes_.begin() + static_cast<std::ptrdiff_t>(index * layout_.RecordSize()));
  // The record's values are moved out, leaving it with moved-from strings.
  std::move(record.Blobs.begin(), record.Blobs.end(),
            blobs_.begin() + static_cast<std::ptrdiff_t>(index * layout_.BlobCount()));
}

void TRecordRows::Reset(TRecordLayout layout) {
  layout_ = std::move(layout);
  bytes_.clear();
  blobs_.clear();
  count_ = 0;
}

void TRecordRows::Relayout(TRecordLayout layout, const std::vector<int>& sources) {
  // The new rows are built apart, because ConvertRecord reads each old row through the old layout_
  // while the new one is filled.
  TRecordRows moved;
  moved.Reset(std::move(layout));
  moved.bytes_.reserve(static_cast<std::size_t>(count_) * moved.layout_.RecordSize());
  // Both arrays are sized up front so the loop's inserts append without regrowing.
  moved.blobs_.reserve(static_cast<std::size_t>(count_) * moved.layout_.BlobCount());
  for (int row = 0; row < count_; ++row) {
    // The parameter `layout` was moved from, so the new layout is read from moved.layout_.
    moved.Insert(row, ConvertRecord(layout_, View(row), moved.layout_, sources));
  }
  *this = std::move(moved);
}

}  // namespace runtime
