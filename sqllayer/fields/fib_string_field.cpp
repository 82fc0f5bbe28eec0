/*
 * Implements the string field of TFIBSqlDataSet. Values are read in place from the stored bytes
 * and cut at the first NUL or at Size. They are converted from UTF-8 when the dataset's TextIsUtf8
 * is on and the column's character set id is 2 or more. Binary columns show as hex text. Writing
 * converts back, rejects text longer than Size, and hands SetData a zero-filled buffer of DataSize
 * bytes.
 */
#include "sqllayer/fields/fib_string_field.h"

#include <algorithm>
#include <cstring>

#include "dbclient/text/hex_text.h"
#include "runtime/data/field_error.h"
#include "runtime/utf_text.h"
#include "sqllayer/dataset/fib_sql_dataset.h"
#include "sqllayer/statement/fib_xsqlvar.h"

namespace sqllayer {

namespace {

// Character sets whose text is never converted: NONE and OCTETS.
constexpr uint32_t kFirstConvertedCharSet = 2;

// The text of a stored value, read in place (the dataset keeps it as it
// is): up to its NUL and at most `size` bytes.
std::string_view TextOf(std::string_view stored, int size) {
  // Stored "ab\0cd" with Size 4 gives "ab"; without a NUL the text stops at Size bytes.
  const std::size_t limit = std::min(stored.size(), static_cast<std::size_t>(size));
  return std::string_view(stored.data(), strnlen(stored.data(), limit));
}

}  // namespace

void RaiseTextTooLong(const runtime::TField& field) {
  throw runtime::EFieldError("Value of field '" + field.DisplayName() + "' is longer than " +
                             std::to_string(field.Size()) + " bytes");
}

TFIBStringField::TFIBStringField(runtime::TComponent* owner) : runtime::TStringField(owner) {}

void TFIBStringField::SetDataSet(runtime::TDataSet* data_set) {
  runtime::TStringField::SetDataSet(data_set);
  layer_data_set_ = dynamic_cast<TFIBSqlDataSet*>(data_set);
  // EmptyStrToNull is copied once, when the field joins the dataset; a later EmptyStrAsNull change
  // reaches only fields attached afterwards.
  if (layer_data_set_ != nullptr) empty_str_to_null_ = layer_data_set_->EmptyStrAsNull();
}

int32_t TFIBStringField::GetColumnCharSetId() const {
  // Only data fields have a column. The id is looked up once and cached, -1 meaning not yet known.
  if (FieldKind() != runtime::fkData) return -1;
  if (char_set_id_ == -1 && layer_data_set_ != nullptr) {
    char_set_id_ = layer_data_set_->SelectQuery().ColumnByName(FieldName()).SQLSubtype();
  }
  return char_set_id_;
}

inline bool TFIBStringField::UsesUtf8() const {
  // Ids 0 and 1 are never converted, whatever TextIsUtf8 says.
  return FieldKind() == runtime::fkData && layer_data_set_ != nullptr && layer_data_set_->TextIsUtf8() &&
         static_cast<uint32_t>(GetColumnCharSetId()) >= kFirstConvertedCharSet;
}

std::string TFIBStringField::GetHexText() const {
  // With no rows there is no current record, so the hex text is empty.
  if (DataSet() == nullptr || DataSet()->IsEmpty()) return std::string();
  const std::optional<std::string_view> stored = StoredBytes();
  return stored ? dbclient::HexText(stored->substr(0, static_cast<std::size_t>(std::max(Size(), 0)))) : std::string();
}

bool TFIBStringField::GetValueText(std::string& text) const {
  if (IsBinaryColumn()) {
    text = GetHexText();
    // A binary value whose hex text is empty reads as null.
    return !text.empty();
  }
  const std::optional<std::string_view> stored = StoredBytes();
  if (!stored) return false;
  text.assign(TextOf(*stored, Size()));
  return true;
}

std::string TFIBStringField::AsString() const {
  if (IsBinaryColumn()) {
    std::string text = GetHexText();
    return !text.empty() && UsesUtf8() ? runtime::Utf8ToAnsi(text) : text;
  }
  const std::optional<std::string_view> stored = StoredBytes();
  if (!stored) return std::string();
  const std::string_view text = TextOf(*stored, Size());
  return UsesUtf8() ? runtime::Utf8ToAnsi(text) : std::string(text);
}

runtime::Variant TFIBStringField::AsVariant() const {
  std::string text;
  return GetValueText(text) ? runtime::Variant(std::move(text)) : runtime::Variant::Null();
}

void TFIBStringField::SetAsString(const std::string& value) {
  StoreText(UsesUtf8() ? runtime::AnsiToUtf8(value) : value);
}

void TFIBStringField::StoreText(const std::string& text) {
  // The limit counts bytes after any UTF-8 conversion, so Size 3 rejects "äbc", which is four
  // UTF-8 bytes.
  if (text.size() > static_cast<std::size_t>(Size())) RaiseTextTooLong(*this);
  // The zero fill leaves NULs after shorter text, and TextOf stops reading at the first one.
  value_buffer_.assign(static_cast<std::size_t>(DataSize()), '\0');
  std::copy(text.begin(), text.end(), value_buffer_.begin());
  SetData(value_buffer_.data());
}

}  // namespace sqllayer
