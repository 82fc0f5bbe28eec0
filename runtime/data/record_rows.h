#pragma once
// The rows of a dataset held in memory: records of one layout back to back
// in one buffer, their values of any length in a second one, so moving to a
// row and reading its values walks memory in order.
#include <vector>

#include "runtime/data/record_layout.h"

namespace runtime {

class TRecordRows {
 public:
  const TRecordLayout& Layout() const { return layout_; }
  int Count() const { return count_; }

  TRecordView View(int row) const {
    const auto index = static_cast<std::size_t>(row);
    return {bytes_.data() + index * layout_.RecordSize(), blobs_.data() + index * layout_.BlobCount()};
  }
  // Stores `value` in slot `slot` of row `row`; it must fit.
  void Write(int row, int slot, TStoredBytes value);
  // A copy of the row to edit.
  TRecord Copy(int row) const;
  // `record` (of this layout) as the new row `row`, or in place of row `row`.
  void Insert(int row, TRecord record);
  void Replace(int row, TRecord record);
  // No rows, laid out as `layout`.
  void Reset(TRecordLayout layout);
  // Every row moved to `layout`, slot i taking slot `sources[i]` (null
  // where -1).
  void Relayout(TRecordLayout layout, const std::vector<int>& sources);

 private:
  TRecordLayout layout_;
  std::vector<char> bytes_;
  std::vector<TStoredValue> blobs_;
  int count_ = 0;
};

}  // namespace runtime
