/*
 * Implements the Boolean field over a 16-bit stored value. The text setter matches
 * case-insensitive prefixes of "False" and "True", and empty text clears the field.
 */
#include "runtime/data/boolean_field.h"

#include <strings.h>

#include "runtime/data/field_error.h"

namespace runtime {

namespace {

bool BeginsWord(const std::string& text, const char* word) {
  // Matches when text is no longer than word and equals its start without regard to case: "t",
  // "TR" and "true" match "True", "truex" does not.
  return text.size() <= std::char_traits<char>::length(word) &&
         strncasecmp(text.c_str(), word, text.size()) == 0;
}

}  // namespace

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, ftBoolean) {}

std::string TBooleanField::AsString() const {
  int16_t value = 0;
  if (!GetData(&value)) return std::string();
  return value != 0 ? "True" : "False";
}

void TBooleanField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
  } else if (BeginsWord(value, "False")) {
    SetAsBoolean(false);
  } else if (BeginsWord(value, "True")) {
    SetAsBoolean(true);
  } else {
    throw EFieldError("'" + value + "' is not a valid boolean value for field '" + DisplayName() + "'");
  }
}

bool TBooleanField::AsBoolean() const {
  int16_t value = 0;
  // A null field reads as false.
  return GetData(&value) && value != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  // True is stored as -1, all bits set; readers accept any non-zero value.
  const int16_t stored = value ? -1 : 0;
  SetData(&stored);
}

Variant TBooleanField::AsVariant() const {
  int16_t value = 0;
  return GetData(&value) ? Variant(value != 0) : Variant::Null();
}

}  // namespace runtime
