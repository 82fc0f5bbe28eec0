/*
 * Maps the Boolean field onto a 32-bit integer in the record. Every getter reads an int32 through
 * GetData and treats any non-zero value as True, and the setters store 1 or 0.
 */
#include "sqllayer/fields/boolean_field.h"

#include <strings.h>

namespace sqllayer {

TVdBooleanField::TVdBooleanField(runtime::TComponent* owner) : runtime::TBooleanField(owner) {}

std::string TVdBooleanField::AsString() const {
  int32_t value = 0;
  if (!GetData(&value)) return std::string();
  return value != 0 ? string_true_ : string_false_;
}

void TVdBooleanField::SetAsString(const std::string& value) {
  // The exact "1" and "T" come before the case-blind StringTrue test, so "t" counts as True only
  // when StringTrue itself is "t".
  if (value == "1" || value == "T" || strcasecmp(value.c_str(), string_true_.c_str()) == 0) {
    SetAsBoolean(true);
  } else if (value == "0" || value == "F" || strcasecmp(value.c_str(), string_false_.c_str()) == 0) {
    SetAsBoolean(false);
  } else {
    runtime::TBooleanField::SetAsString(value);
  }
}

bool TVdBooleanField::AsBoolean() const {
  int32_t value = 0;
  return GetData(&value) && value != 0;
}

void TVdBooleanField::SetAsBoolean(bool value) {
  const int32_t stored = value ? 1 : 0;
  SetData(&stored);
}

runtime::Variant TVdBooleanField::AsVariant() const {
  int32_t value = 0;
  return GetData(&value) ? runtime::Variant(value != 0) : runtime::Variant::Null();
}

}  // namespace sqllayer
