/*
 * Implements a fixed-size byte field whose text and variant are exactly Size bytes, padded or cut
 * on write.
 */
#include "runtime/data/bytes_field.h"

#include <algorithm>

#include "runtime/data/field_error.h"

namespace runtime {

TBytesField::TBytesField(TComponent* owner, int size) : TField(owner, ftBytes) { SetSize(size); }

void TBytesField::CheckTypeSize(int size) const {
  // Any positive size is accepted; zero or less is refused.
  if (size <= 0) throw EFieldError("Invalid field size");
}

std::string TBytesField::AsString() const {
  // The buffer holds exactly Size bytes, the DataSize that GetData fills; a null value gives empty
  // text.
  std::string value(static_cast<size_t>(Size()), '\0');
  return GetData(value.data()) ? value : std::string();
}

void TBytesField::SetAsString(const std::string& value) {
  std::string stored(static_cast<size_t>(Size()), '\0');
  // Longer text is cut and shorter text is padded: with size 4, "abcdef" stores "abcd" and "ab"
  // stores "ab" and two zero bytes.
  std::copy_n(value.begin(), std::min(value.size(), stored.size()), stored.begin());
  SetData(stored.data());
}

Variant TBytesField::AsVariant() const {
  std::string value(static_cast<size_t>(Size()), '\0');
  return GetData(value.data()) ? Variant(std::move(value)) : Variant::Null();
}

}  // namespace runtime
