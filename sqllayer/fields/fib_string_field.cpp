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

}  // namespace

TFIBStringField::TFIBStringField(runtime::TComponent* owner) : runtime::TStringField(owner) {}

void TFIBStringField::SetDataSet(runtime::TDataSet* data_set) {
  runtime::TStringField::SetDataSet(data_set);
  if (const auto* layer_data_set = dynamic_cast<const TFIBSqlDataSet*>(data_set)) {
    empty_str_to_null_ = layer_data_set->EmptyStrAsNull();
  }
}

int32_t TFIBStringField::GetColumnCharSetId() const {
  if (FieldKind() != runtime::fkData) return -1;
  if (char_set_id_ == -1) {
    auto* data_set = dynamic_cast<TFIBSqlDataSet*>(DataSet());
    if (data_set != nullptr) char_set_id_ = data_set->SelectQuery().ColumnByName(FieldName()).SQLSubtype();
  }
  return char_set_id_;
}

bool TFIBStringField::UsesUtf8() const {
  const auto* data_set = dynamic_cast<const TFIBSqlDataSet*>(DataSet());
  return FieldKind() == runtime::fkData && data_set != nullptr && data_set->TextIsUtf8() &&
         static_cast<uint32_t>(GetColumnCharSetId()) >= kFirstConvertedCharSet;
}

bool TFIBStringField::IsBinaryColumn() const {
  const auto* data_set = dynamic_cast<const TFIBSqlDataSet*>(DataSet());
  if (FieldKind() != runtime::fkData || data_set == nullptr) return false;
  const TFieldDescriptionList& descriptions = data_set->FieldDescriptions();
  return FieldNo() >= 1 && FieldNo() <= descriptions.Count() && descriptions.Items(FieldNo() - 1).BinaryText;
}

bool TFIBStringField::ReadBuffer() const {
  value_buffer_.resize(static_cast<std::size_t>(DataSize()));
  return GetData(value_buffer_.data());
}

std::string TFIBStringField::GetHexText() const {
  if (DataSet() == nullptr || DataSet()->IsEmpty() || !ReadBuffer()) return std::string();
  return dbclient::HexText(std::string_view(value_buffer_.data(), static_cast<std::size_t>(Size())));
}

bool TFIBStringField::GetValueText(std::string& text) const {
  if (IsBinaryColumn()) {
    text = GetHexText();
    return !text.empty();
  }
  if (!ReadBuffer()) return false;
  text.assign(value_buffer_.data(), strnlen(value_buffer_.data(), static_cast<std::size_t>(Size())));
  return true;
}

std::string TFIBStringField::AsString() const {
  std::string text;
  if (!GetValueText(text)) return std::string();
  return UsesUtf8() ? runtime::Utf8ToAnsi(text) : text;
}

runtime::Variant TFIBStringField::AsVariant() const {
  std::string text;
  return GetValueText(text) ? runtime::Variant(std::move(text)) : runtime::Variant::Null();
}

void TFIBStringField::SetAsString(const std::string& value) {
  const std::string stored = UsesUtf8() ? runtime::AnsiToUtf8(value) : value;
  if (stored.size() > static_cast<std::size_t>(Size())) {
    throw runtime::EFieldError("Value of field '" + DisplayName() + "' is longer than " + std::to_string(Size()) +
                               " bytes");
  }
  value_buffer_.assign(static_cast<std::size_t>(DataSize()), '\0');
  std::copy(stored.begin(), stored.end(), value_buffer_.begin());
  SetData(value_buffer_.data());
}

}  // namespace sqllayer
