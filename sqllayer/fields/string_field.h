#pragma once
// A text field of the layer (CHAR or VARCHAR).
//
// Character sets: when its dataset is the layer's dataset with TextIsUtf8
// and the column's character set is neither NONE (0) nor OCTETS (1), the
// field's text crosses between the ANSI code page (UTF-8) and the column's
// character set as the server describes it (CharSetTextToUtf16): ill-formed
// UTF-8 and a byte without a character read as U+FFFD; a character the set
// lacks is refused (client error 33) and nothing is written. AsVariant gives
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
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/string_field.h"
#include "runtime/utf_text.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "sqllayer/text/char_set_text.h"

namespace sqllayer {

// The error of a text longer than the field's Size in bytes: "Value of field
// '<DisplayName>' is longer than <Size> bytes".
[[noreturn]] void RaiseTextTooLong(const runtime::TField& field);

class TVdStringField : public runtime::TStringField {
 public:
  explicit TVdStringField(runtime::TComponent* owner = nullptr);

  bool EmptyStrToNull() const { return empty_str_to_null_; }
  void SetEmptyStrToNull(bool value) { empty_str_to_null_ = value; }
  void SetDataSet(runtime::TDataSet* data_set) override;

  // Defined here, so that a caller holding the field's own class reads the
  // text without a call.
  std::string AsString() const final {
    const TVdSqlDataSet* columns = ColumnDataSet();
    if (columns != nullptr && IsBinaryColumnOf(*columns)) return BinaryAsString();
    const std::optional<std::string_view> stored = StoredBytes();
    if (!stored) return std::string();
    const std::string_view text = TextOf(*stored, Size());
    return columns != nullptr && UsesUtf8In(*columns) ? runtime::Utf16ToAnsi(CharSetTextToUtf16(text, ColumnCharSet()))
                                                      : std::string(text);
  }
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
    const TVdSqlDataSet* columns = ColumnDataSet();
    return columns != nullptr && IsBinaryColumnOf(*columns);
  }
  // The stored bytes, the value's own length up to Size, as hexadecimal
  // digits; empty without value or rows.
  std::string GetHexText() const;
  // The stored text (hexadecimal digits on a binary column); false when
  // there is no value.
  bool GetValueText(std::string& text) const;

 private:
  // Character sets whose text is never converted: NONE and OCTETS.
  static constexpr uint32_t kFirstConvertedCharSet = 2;
  // The text of a stored value, read in place (the dataset keeps it as it
  // is): up to its NUL and at most `size` bytes.
  static std::string_view TextOf(std::string_view stored, int size) {
    const std::size_t limit = std::min(stored.size(), static_cast<std::size_t>(size));
    return std::string_view(stored.data(), strnlen(stored.data(), limit));
  }
  // The layer's dataset whose column a data field reads, else nullptr.
  const TVdSqlDataSet* ColumnDataSet() const {
    return FieldKind() == runtime::fkData ? layer_data_set_ : nullptr;
  }
  bool IsBinaryColumnOf(const TVdSqlDataSet& columns) const {
    return columns.FieldDescriptions().BinaryText(FieldNo());
  }
  // Whether the text crosses between the ANSI code page and UTF-8.
  bool UsesUtf8() const {
    const TVdSqlDataSet* columns = ColumnDataSet();
    return columns != nullptr && UsesUtf8In(*columns);
  }
  bool UsesUtf8In(const TVdSqlDataSet& columns) const {
    return columns.TextIsUtf8() && static_cast<uint32_t>(GetColumnCharSetId()) >= kFirstConvertedCharSet;
  }
  // The column's character set: the low byte of its id.
  uint8_t ColumnCharSet() const { return static_cast<uint8_t>(GetColumnCharSetId() & 0xFF); }
  // AsString of a binary column: its hexadecimal digits.
  std::string BinaryAsString() const;
  // Hands the text to the dataset NUL-terminated in Size + 1 bytes (an empty
  // text too); a text longer than Size bytes is refused.
  void StoreText(const std::string& text);

  // The dataset when it is the layer's, else nullptr.
  TVdSqlDataSet* layer_data_set_ = nullptr;
  bool empty_str_to_null_ = false;
  mutable int32_t char_set_id_ = -1;
  mutable std::vector<char> value_buffer_;
};

}  // namespace sqllayer
