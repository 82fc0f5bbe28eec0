#pragma once
// What a dataset knows of each of its columns beyond the field definitions:
// the SQL type code, the scale and whether its text is binary (shown as
// hexadecimal digits). One entry per column, in the order of FieldNo, filled
// by the dataset when it opens.
#include <cstdint>
#include <vector>

namespace sqllayer {

struct TFieldDescription {
  int16_t SqlType = 0;
  int16_t SqlScale = 0;
  bool BinaryText = false;
};

class TFieldDescriptionList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The entry at `index` (0-based); std::out_of_range outside 0 to Count - 1.
  TFieldDescription& Items(int32_t index) { return items_.at(static_cast<std::size_t>(index)); }
  const TFieldDescription& Items(int32_t index) const { return items_.at(static_cast<std::size_t>(index)); }
  // Whether the 1-based column `field_no` is binary text; false when there
  // is no such column.
  bool BinaryText(int32_t field_no) const {
    const std::size_t index = static_cast<std::size_t>(field_no) - 1;
    return index < items_.size() && items_[index].BinaryText;
  }
  void Add(const TFieldDescription& description) { items_.push_back(description); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TFieldDescription> items_;
};

}  // namespace sqllayer
