#pragma once
// A text-blob field of the layer. CharSetId is the column's character-set
// id, set by the dataset (0 at first).
//
// With the database's UTF-8 ids holding CharSetId (U), the UTF-16 value and
// the variant are the blob's bytes decoded from UTF-8 (U+FFFD for each
// ill-formed sequence), and UTF-16 values are stored encoded in UTF-8;
// otherwise they cross the ANSI code page. AsString decodes and encodes under
// one condition, the same both ways: the database's UTF-8 conversion is on
// and either its own character set is UTF-8 or U holds.
#include <cstdint>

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

  int32_t char_set_id_ = 0;
};

}  // namespace sqllayer
