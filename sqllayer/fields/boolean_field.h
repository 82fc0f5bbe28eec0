#pragma once
// A Boolean field whose value travels as a 32-bit integer (DataSize 4): 1
// for True, 0 for False; any other non-zero value reads as True. Its texts
// are StringTrue and StringFalse. The text setter takes exactly "1" or "T",
// or StringTrue without regard to (ASCII) case, as True; exactly "0" or "F",
// or StringFalse likewise, as False; any other text goes to the base setter.
#include "runtime/data/boolean_field.h"

namespace sqllayer {

class TVdBooleanField : public runtime::TBooleanField {
 public:
  explicit TVdBooleanField(runtime::TComponent* owner = nullptr);

  int DataSize() const override { return 4; }
  const std::string& StringTrue() const { return string_true_; }
  void SetStringTrue(std::string text) { string_true_ = std::move(text); }
  const std::string& StringFalse() const { return string_false_; }
  void SetStringFalse(std::string text) { string_false_ = std::move(text); }

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  runtime::Variant AsVariant() const override;

 private:
  std::string string_true_ = "True";
  std::string string_false_ = "False";
};

}  // namespace sqllayer
