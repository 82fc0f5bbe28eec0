/*
 * A text field whose stored buffer is DataSize (Size + 1) bytes. Reading stops at the first NUL;
 * writing cuts the text to Size bytes and zero-fills the rest, so the last byte stays NUL. The
 * number getters parse the stored text with StrToInt and StrToFloat, so text that is not a number
 * raises EConvertError.
 */
#include "runtime/data/string_field.h"

#include <algorithm>
#include <vector>

#include "runtime/data/field_error.h"
#include "runtime/number_text.h"

namespace runtime {

TStringField::TStringField(TComponent* owner) : TField(owner, ftString) { SetSize(20); }

void TStringField::CheckTypeSize(int size) const {
  // Only negative sizes are refused; size 0 gives a one-byte buffer that always reads as empty
  // text.
  if (size < 0) throw EFieldError("Invalid field size");
}

bool TStringField::ReadText(std::string& text) const {
  std::vector<char> buffer(static_cast<size_t>(DataSize()), '\0');
  if (!GetData(buffer.data())) return false;
  // The search stops before the last byte, so a buffer with no NUL in its first Size bytes gives
  // all Size bytes. Example: Size 3, buffer "abc\0" gives "abc".
  text.assign(buffer.data(), std::find(buffer.begin(), buffer.end() - 1, '\0') - buffer.begin());
  return true;
}

std::string TStringField::AsString() const {
  std::string text;
  ReadText(text);
  return text;
}

void TStringField::SetAsString(const std::string& value) {
  std::vector<char> buffer(static_cast<size_t>(DataSize()), '\0');
  // Example: with Size 20, a 25-character value keeps its first 20 bytes. A text holding a NUL
  // reads back cut at that NUL.
  std::copy_n(value.begin(), std::min(value.size(), static_cast<size_t>(Size())), buffer.begin());
  SetData(buffer.data());
}

// A null field reads as empty text, which StrToInt refuses.
int32_t TStringField::AsInteger() const { return StrToInt(AsString()); }

double TStringField::AsFloat() const { return static_cast<double>(StrToFloat(AsString())); }

Variant TStringField::AsVariant() const {
  std::string text;
  // Unlike AsString, this keeps null apart from empty text.
  return ReadText(text) ? Variant(std::move(text)) : Variant::Null();
}

}  // namespace runtime
