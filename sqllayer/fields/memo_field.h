#pragma once
// A text-blob field of the layer. CharSetId is the character-set id of the
// column's bytes as the server describes them (the connection's, on a NONE
// connection the blob's own), set by the dataset (0 at first).
//
// With the database's UTF-8 ids holding CharSetId (U), the UTF-16 value and
// the variant are the blob's bytes decoded from UTF-8 (U+FFFD for each
// ill-formed sequence), and UTF-16 values are stored encoded in UTF-8. Of
// another character set (neither NONE nor OCTETS, O) the UTF-16 value is the
// bytes decoded in that set (CharSetTextToUtf16), and a UTF-16 value with a
// character the set lacks is refused (client error 33) with nothing stored;
// otherwise values cross the ANSI code page. Under the layer's dataset's
// TextIsUtf8 and O, AsString and SetAsString cross between the ANSI code
// page (UTF-8) and the set as the string field does. Else AsString decodes
// and encodes under one condition, the same both ways: the database's UTF-8
// conversion is on and either its own character set is UTF-8 or U holds.
#include <cstdint>
#include <string>

#include "runtime/data/blob_fields.h"
#include "sqllayer/fields/unicode_text_field.h"

namespace sqllayer {

class TVdSqlDatabase;

class TVdMemoField : public runtime::TMemoField, public IUnicodeTextField {
 public:
  explicit TVdMemoField(runtime::TComponent* owner = nullptr);

  int32_t CharSetId() const { return char_set_id_; }
  void SetCharSetId(int32_t id) { char_set_id_ = id; }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  // Null without value; with U the UTF-16 value, else the stored bytes.
  runtime::Variant AsVariant() const override;

  std::u16string GetUnicodeValue() const override;
  void SetUnicodeValue(const std::u16string& value) override;
  std::u16string GetUnicodeDisplayText() const override { return GetUnicodeValue(); }
  std::u16string GetUnicodeEditText() const override { return GetUnicodeValue(); }
  void SetUnicodeEditText(const std::u16string& value) override { SetUnicodeValue(value); }

 protected:
  void SetVarValue(const runtime::Variant& value) override;

 private:
  TVdSqlDatabase* Database() const;
  // U: the database counts CharSetId among its UTF-8 character sets.
  bool CharSetIsUtf8() const;
  // The condition under which AsString decodes and encodes.
  bool ConvertsText() const;
  // O: CharSetId is a character set other than NONE, OCTETS and U.
  bool HasOtherCharSet() const;
  // O under the layer's dataset's TextIsUtf8.
  bool CrossesCharSet() const;
  // `text` in CharSetId; client error 33 when the set lacks a character.
  std::string CharSetBytes(const std::u16string& text) const;

  int32_t char_set_id_ = 0;
};

}  // namespace sqllayer
