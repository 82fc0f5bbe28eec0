#pragma once
// A field whose value can be read and written as UTF-16 text. The three
// getters give the same text; the two setters do the same.
#include <string>

namespace sqllayer {

class IUnicodeTextField {
 public:
  virtual std::u16string GetUnicodeValue() const = 0;
  virtual void SetUnicodeValue(const std::u16string& value) = 0;
  virtual std::u16string GetUnicodeDisplayText() const = 0;
  virtual std::u16string GetUnicodeEditText() const = 0;
  virtual void SetUnicodeEditText(const std::u16string& value) = 0;

 protected:
  ~IUnicodeTextField() = default;
};

}  // namespace sqllayer
