/*
 * Reads and writes a CHAR or VARCHAR field's text straight from the stored bytes of the dataset's
 * record. A column marked BinaryText reads as hexadecimal digits through GetHexText. SetAsString
 * converts the text to the column's character set when UsesUtf8 holds, and always ends in
 * StoreText, which enforces Size and passes a NUL-padded buffer to SetData. The column's
 * character-set id is fetched from the select query on first use and cached in a mutable member.
 */
#include "sqllayer/fields/string_field.h"

#include <algorithm>
#include <cstring>

#include "dbclient/text/hex_text.h"
#include "dbclient/vd_errors.h"
#include "runtime/data/field_error.h"
#include "runtime/utf_text.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

void RaiseTextTooLong(const runtime::TField& field) {
  throw runtime::EFieldError("Value of field '" + field.DisplayName() + "' is longer than " +
                             std::to_string(field.Size()) + " bytes");
}

TVdStringField::TVdStringField(runtime::TComponent* owner) : runtime::TStringField(owner) {}

void TVdStringField::SetDataSet(runtime::TDataSet* data_set) {
  // The base class attaches the field first; then the dataset is kept only if it is the layer's.
  runtime::TStringField::SetDataSet(data_set);
  layer_data_set_ = dynamic_cast<TVdSqlDataSet*>(data_set);
  // Attaching to any other dataset leaves EmptyStrToNull as it was.
  if (layer_data_set_ != nullptr) empty_str_to_null_ = layer_data_set_->EmptyStrAsNull();
}

int32_t TVdStringField::GetColumnCharSetId() const {
  if (FieldKind() != runtime::fkData) return -1;
  // −1 marks an id not yet looked up, so the query is asked once and later calls reuse the cached
  // id.
  if (char_set_id_ == -1 && layer_data_set_ != nullptr) {
    char_set_id_ = layer_data_set_->SelectQuery().ColumnByName(FieldName()).SQLSubtype();
  }
  return char_set_id_;
}

std::string TVdStringField::GetHexText() const {
  // No dataset or no rows gives empty digits.
  if (DataSet() == nullptr || DataSet()->IsEmpty()) return std::string();
  const std::optional<std::string_view> stored = StoredBytes();
  // For example, stored bytes "AB" with Size 4 give "4142"; a negative Size counts as 0, which
  // gives empty digits.
  return stored ? dbclient::HexText(stored->substr(0, static_cast<std::size_t>(std::max(Size(), 0)))) : std::string();
}

bool TVdStringField::GetValueText(std::string& text) const {
  if (IsBinaryColumn()) {
    text = GetHexText();
    // A binary value with no bytes reports no value, the same as null.
    return !text.empty();
  }
  const std::optional<std::string_view> stored = StoredBytes();
  if (!stored) return false;
  // TextOf stops at the first NUL and after at most Size bytes.
  text.assign(TextOf(*stored, Size()));
  return true;
}

std::string TVdStringField::BinaryAsString() const {
  std::string text = GetHexText();
  // The digits are converted only when UsesUtf8 holds, as other text is.
  return !text.empty() && UsesUtf8() ? runtime::Utf8ToAnsi(text) : text;
}

runtime::Variant TVdStringField::AsVariant() const {
  std::string text;
  // The stored bytes go into the variant without character-set conversion.
  return GetValueText(text) ? runtime::Variant(std::move(text)) : runtime::Variant::Null();
}

void TVdStringField::SetAsString(const std::string& value) {
  if (!UsesUtf8()) {
    StoreText(value);
    return;
  }
  // ANSI text goes to UTF-16 and then to the column's set; a character the set lacks raises client
  // error 33 and nothing is stored.
  const std::optional<std::string> bytes = Utf16ToCharSetText(runtime::AnsiToUtf16(value), ColumnCharSet());
  if (!bytes) dbclient::RaiseClientError(33);
  StoreText(*bytes);
}

void TVdStringField::StoreText(const std::string& text) {
  // Length is measured in bytes after conversion: with Size 10, six characters of two UTF-8 bytes
  // each make 12 bytes, so the text is refused.
  if (text.size() > static_cast<std::size_t>(Size())) RaiseTextTooLong(*this);
  // The zero-filled buffer of DataSize bytes supplies the terminating NUL and blanks any remaining
  // bytes.
  value_buffer_.assign(static_cast<std::size_t>(DataSize()), '\0');
  std::copy(text.begin(), text.end(), value_buffer_.begin());
  SetData(value_buffer_.data());
}

}  // namespace sqllayer
