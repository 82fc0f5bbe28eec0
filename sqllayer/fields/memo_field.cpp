/*
 * Converts a text blob between its stored bytes and text according to CharSetId, which the dataset
 * sets and which is read afresh on every call. The database is reached through the layer's
 * dataset. CharSetIsUtf8 (U) and HasOtherCharSet (O) classify the id, and these two tests choose
 * every conversion. AsString and SetAsString try the character-set crossing first, then the
 * database's UTF-8 conversion, else keep the bytes as they are. The UTF-16 accessors and the
 * variant follow U and O alone.
 */
#include "sqllayer/fields/memo_field.h"

#include "dbclient/vd_errors.h"
#include "runtime/utf_text.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/dataset/dataset_operations.h"
#include "sqllayer/dataset/sql_dataset.h"
#include "sqllayer/text/char_set_text.h"

namespace sqllayer {

namespace {

// Ids past this one fall outside a byte, so they count as neither U nor O; the casts to uint8_t
// happen only within 0..255.
constexpr int32_t kLastCharSetId = 255;
// Character sets below this one (NONE, OCTETS) hold bytes, not characters.
constexpr int32_t kFirstCharacterSet = 2;

}  // namespace

TVdMemoField::TVdMemoField(runtime::TComponent* owner) : runtime::TMemoField(owner) {}

TVdSqlDatabase* TVdMemoField::Database() const {
  // Without the layer's dataset there is no database, so U and the UTF-8 conversion are both
  // false.
  auto* data_set = dynamic_cast<TVdSqlDataSet*>(DataSet());
  return data_set == nullptr ? nullptr : GetDataSetDatabase(*data_set);
}

bool TVdMemoField::CharSetIsUtf8() const {
  const TVdSqlDatabase* database = Database();
  // A negative id or one above 255 never counts as UTF-8.
  return database != nullptr && char_set_id_ >= 0 && char_set_id_ <= kLastCharSetId &&
         database->GetUtf8CharSetIds().count(static_cast<uint8_t>(char_set_id_)) > 0;
}

bool TVdMemoField::ConvertsText() const {
  const TVdSqlDatabase* database = Database();
  // The database's flag is required; when it is set, either the database's own character set or U
  // turns the conversion on.
  return database != nullptr && database->GetUseUtf8Conversion() && (database->IsUtf8CharSet() || CharSetIsUtf8());
}

bool TVdMemoField::HasOtherCharSet() const {
  // For example, id 4 counted among the database's UTF-8 ids is U and not O; ids 0 and 1 are
  // neither.
  return char_set_id_ >= kFirstCharacterSet && char_set_id_ <= kLastCharSetId && !CharSetIsUtf8();
}

bool TVdMemoField::CrossesCharSet() const {
  const auto* data_set = dynamic_cast<const TVdSqlDataSet*>(DataSet());
  return data_set != nullptr && data_set->TextIsUtf8() && HasOtherCharSet();
}

std::string TVdMemoField::CharSetBytes(const std::u16string& text) const {
  const std::optional<std::string> bytes = Utf16ToCharSetText(text, static_cast<uint8_t>(char_set_id_));
  // The error is raised before any store, so the blob keeps its old value.
  if (!bytes) dbclient::RaiseClientError(33);
  return *bytes;
}

std::string TVdMemoField::AsString() const {
  std::string bytes = runtime::TMemoField::AsString();
  // The crossing is tested first, so a field with O under TextIsUtf8 never reaches the UTF-8
  // conversion.
  if (CrossesCharSet()) return runtime::Utf16ToAnsi(GetUnicodeValue());
  if (ConvertsText()) return runtime::Utf8ToAnsi(bytes);
  return bytes;
}

void TVdMemoField::SetAsString(const std::string& value) {
  if (CrossesCharSet()) {
    runtime::TMemoField::SetAsString(CharSetBytes(runtime::AnsiToUtf16(value)));
    return;
  }
  runtime::TMemoField::SetAsString(ConvertsText() ? runtime::AnsiToUtf8(value) : value);
}

runtime::Variant TVdMemoField::AsVariant() const {
  // Null is checked first, so a field without a value gives Null whatever its character set.
  if (IsNull()) return runtime::Variant::Null();
  return CharSetIsUtf8() ? runtime::Variant(GetUnicodeValue()) : runtime::TMemoField::AsVariant();
}

void TVdMemoField::SetVarValue(const runtime::Variant& value) {
  // Under U the variant is taken as wide text and stored encoded in UTF-8; otherwise the base
  // field stores it.
  if (CharSetIsUtf8()) {
    SetUnicodeValue(value.ToWideString());
  } else {
    runtime::TMemoField::SetVarValue(value);
  }
}

std::u16string TVdMemoField::GetUnicodeValue() const {
  const std::string bytes = runtime::TMemoField::AsString();
  // O and U exclude each other; neither of them means the bytes are in the ANSI code page.
  if (HasOtherCharSet()) return CharSetTextToUtf16(bytes, static_cast<uint8_t>(char_set_id_));
  return CharSetIsUtf8() ? runtime::Utf8ToUtf16(bytes) : runtime::AnsiToUtf16(bytes);
}

void TVdMemoField::SetUnicodeValue(const std::u16string& value) {
  if (HasOtherCharSet()) {
    runtime::TMemoField::SetAsString(CharSetBytes(value));
    return;
  }
  runtime::TMemoField::SetAsString(CharSetIsUtf8() ? runtime::Utf16ToUtf8(value) : runtime::Utf16ToAnsi(value));
}

}  // namespace sqllayer
