#pragma once
// A tagged value with the OLE Automation type codes (var_type.h): Empty,
// Null, integers of every width, Single, Double, Currency, Date, Boolean,
// 8-bit text (varString), wide text (varOleStr), an array (SafeArray, owned
// and copied with the variant) or a reference to a value held elsewhere
// (varByRef plus the kind of the value; the holder keeps it alive).
//
// The conversions read through a reference and raise EVariantError for what
// they cannot convert: Null and arrays convert to nothing, a text converts
// when it is a number (FormatSettings' decimal separator) or, to a date,
// a date. Empty converts to 0, False and "". True converts to -1, as the
// platform's variants do, and a text "True"/"False" (any case) to a Boolean.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "runtime/currency.h"
#include "runtime/date_time.h"
#include "runtime/var_type.h"

namespace runtime {

class SafeArray;

class Variant {
 public:
  Variant() = default;
  Variant(int8_t value) : type_(varShortInt), value_(int64_t{value}) {}
  Variant(uint8_t value) : type_(varByte), value_(uint64_t{value}) {}
  Variant(int16_t value) : type_(varSmallint), value_(int64_t{value}) {}
  Variant(uint16_t value) : type_(varWord), value_(uint64_t{value}) {}
  Variant(int32_t value) : type_(varInteger), value_(int64_t{value}) {}
  Variant(uint32_t value) : type_(varLongWord), value_(uint64_t{value}) {}
  Variant(int64_t value) : type_(varInt64), value_(value) {}
  Variant(uint64_t value) : type_(varUInt64), value_(value) {}
  Variant(float value) : type_(varSingle), value_(double{value}) {}
  Variant(double value) : type_(varDouble), value_(value) {}
  Variant(bool value) : type_(varBoolean), value_(int64_t{value ? -1 : 0}) {}
  Variant(Currency value) : type_(varCurrency), value_(value.Raw()) {}
  Variant(std::string value) : type_(varString), value_(std::move(value)) {}
  Variant(const char* value) : Variant(std::string(value)) {}
  Variant(std::u16string value) : type_(varOleStr), value_(std::move(value)) {}
  Variant(const char16_t* value) : Variant(std::u16string(value)) {}
  // No other pointer becomes a Boolean by accident.
  template <class T>
  Variant(T*) = delete;
  Variant(SafeArray array);

  static Variant Null();
  static Variant FromDate(TDateTime value);
  // A reference to a value of kind `type` at `pointer`: int16_t for
  // varSmallint and varBoolean, int32_t, float, double (also varDate),
  // Currency, std::u16string, std::string, Variant (varVariant), the 8-bit
  // and unsigned kinds by their C++ types, SafeArray for array kinds.
  static Variant ByRef(TVarType type, void* pointer);

  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  TVarType VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsArray() const { return (type_ & varArray) != 0; }
  bool IsByRef() const { return (type_ & varByRef) != 0; }

  // The array the variant holds, directly or by reference; nullptr for a
  // variant that is no array.
  const SafeArray* ArrayValue() const;
  SafeArray* ArrayValue();
  // The referenced location of a by-reference variant, else nullptr.
  void* RefPointer() const;
  // A variant holding a copy of the referenced value (itself when it is no
  // reference).
  Variant Dereference() const;

  int32_t ToInt32() const;
  int64_t ToInt64() const;
  long double ToExtended() const;
  double ToDouble() const { return static_cast<double>(ToExtended()); }
  Currency ToCurrency() const;
  TDateTime ToDateTime() const;
  bool ToBoolean() const;
  // Numbers in the locale's notation, dates by DateTimeToStr, Booleans as
  // "True" and "False", wide text as UTF-8.
  std::string ToString() const;
  std::u16string ToWideString() const;

 private:
  // Frees the array where SafeArray is complete, so this header does not
  // need it.
  struct ArrayDeleter {
    void operator()(SafeArray* array) const;
  };
  struct ArrayBox {
    std::unique_ptr<SafeArray, ArrayDeleter> array;
  };
  [[noreturn]] void CannotConvert(TVarType target) const;

  TVarType type_ = varEmpty;
  std::variant<std::monostate, int64_t, uint64_t, double, std::string, std::u16string, ArrayBox, void*>
      value_;
};

}  // namespace runtime
