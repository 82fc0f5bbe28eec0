#pragma once
// A text field of the layer (CHAR or VARCHAR).
//
// Character sets: when its dataset is the layer's dataset with TextIsUtf8
// and the column's character set is neither NONE (0) nor OCTETS (1), the
// field's text crosses between the ANSI code page and UTF-8 in the column;
// ill-formed UTF-8 reads as U+FFFD per ill-formed sequence. AsVariant gives
// the stored bytes unconverted.
//
// A column that the dataset marks BinaryText reads as hexadecimal digits:
// each of the Size stored bytes in order, two upper-case digits each.
//
// Reading: the text is read in place from the dataset's record
// (TField::StoredBytes), up to its NUL and at most Size bytes.
//
// Storing: an empty text is stored as an empty text, not as null (the
// dataset may store it as null when EmptyStrToNull is set, which attaching
// to the layer's dataset takes from its EmptyStrAsNull); a text longer than
// Size bytes (after conversion) is refused and nothing is written. Clear
// makes the field null whatever its kind. Negative sizes are refused.
#include <cstdint>
#include <vector>

#include "runtime/data/string_field.h"
#include "sqllayer/dataset/fib_sql_dataset.h"

namespace sqllayer {

// The error of a text longer than the field's Size in bytes: "Value of field
// '<DisplayName>' is longer than <Size> bytes".
[[noreturn]] void RaiseTextTooLong(const runtime::TField& field);

class TFIBStringField : public runtime::TStringField {
 public:
  explicit TFIBStringField(runtime::TComponent* owner = nullptr);

  bool EmptyStrToNull() const { return empty_str_to_null_; }
  void SetEmptyStrToNull(bool value) { empty_str_to_null_ = value; }
  void SetDataSet(runtime::TDataSet* data_set) override;

  std::string AsString() const final;
  void SetAsString(const std::string& value) override;
  runtime::Variant AsVariant() const override;
  void Clear() override { SetData(nullptr); }

  // The column's character-set id, looked up on first use and kept (client
  // error 41 when the dataset's statement has no column of the field's
  // name); -1 for a field that is not fkData.
  int32_t GetColumnCharSetId() const;
  // Whether the dataset marks the field's column BinaryText (asked on every
  // read of the text).
  bool IsBinaryColumn() const {
    if (FieldKind() != runtime::fkData || layer_data_set_ == nullptr) return false;
    const TFieldDescriptionList& descriptions = layer_data_set_->FieldDescriptions();
    return FieldNo() >= 1 && FieldNo() <= descriptions.Count() && descriptions.Items(FieldNo() - 1).BinaryText;
  }
  // The stored bytes, the value's own length up to Size, as hexadecimal
  // digits; empty without value or rows.
  std::string GetHexText() const;
  // The stored text (hexadecimal digits on a binary column); false when
  // there is no value.
  bool GetValueText(std::string& text) const;

 private:
  bool UsesUtf8() const;
  // Hands the text to the dataset NUL-terminated in Size + 1 bytes (an empty
  // text too); a text longer than Size bytes is refused.
  void StoreText(const std::string& text);

  // The dataset when it is the layer's, else nullptr.
  TFIBSqlDataSet* layer_data_set_ = nullptr;
  bool empty_str_to_null_ = false;
  mutable int32_t char_set_id_ = -1;
  mutable std::vector<char> value_buffer_;
};

}  // namespace sqllayer
