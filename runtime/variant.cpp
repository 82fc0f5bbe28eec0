/*
 * Implements a value holding one of several kinds, with its type code in type_ and its payload in
 * value_. The payload is a number as int64_t, uint64_t or double, currency as a raw int64_t, a
 * string, an owned array in an ArrayBox, or a bare pointer for a by-reference value. Every To
 * conversion first follows a reference through Dereference, then converts by type code. It reports
 * failure through CannotConvert as an EVariantError naming both types.
 */
#include "runtime/variant.h"

#include <cmath>
#include <limits>

#include "platform/ascii_case.h"
#include "runtime/convert_error.h"
#include "runtime/number_text.h"
#include "runtime/safe_array.h"
#include "runtime/utf_text.h"
#include "runtime/variant_error.h"

namespace runtime {

void Variant::ArrayDeleter::operator()(SafeArray* array) const { delete array; }

// The type code becomes varArray plus the element kind, and the variant owns its own heap copy of
// the array.
Variant::Variant(SafeArray array)
    : type_(static_cast<TVarType>(varArray | array.ElementType())),
      value_(ArrayBox{std::unique_ptr<SafeArray, ArrayDeleter>(new SafeArray(std::move(array)))}) {}

Variant Variant::Null() {
  Variant value;
  value.type_ = varNull;
  return value;
}

Variant Variant::FromDate(TDateTime value) {
  Variant result(value);
  result.type_ = varDate;
  return result;
}

Variant Variant::ByRef(TVarType type, void* pointer) {
  Variant result;
  result.type_ = static_cast<TVarType>(type | varByRef);
  result.value_ = pointer;
  return result;
}

// Arrays are deep-copied. Every other payload, including a by-reference pointer, is copied as it
// is, so two copies of a by-reference variant point at the same value.
Variant::Variant(const Variant& other) : type_(other.type_) {
  if (const auto* box = std::get_if<ArrayBox>(&other.value_))
    value_ = ArrayBox{std::unique_ptr<SafeArray, ArrayDeleter>(new SafeArray(*box->array))};
  else
    std::visit(
        [this](const auto& held) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(held)>, ArrayBox>) value_ = held;
        },
        other.value_);
}

Variant::Variant(Variant&& other) noexcept = default;

Variant& Variant::operator=(const Variant& other) {
  // Builds the copy first and moves it in, so a failing array copy leaves this variant unchanged.
  if (this != &other) *this = Variant(other);
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept = default;

Variant::~Variant() = default;

const SafeArray* Variant::ArrayValue() const { return const_cast<Variant*>(this)->ArrayValue(); }

SafeArray* Variant::ArrayValue() {
  if (!IsArray()) return nullptr;
  // A by-reference array is reached through the pointer, which the variant does not own.
  if (IsByRef()) return static_cast<SafeArray*>(std::get<void*>(value_));
  return std::get<ArrayBox>(value_).array.get();
}

void* Variant::RefPointer() const { return IsByRef() ? std::get<void*>(value_) : nullptr; }

Variant Variant::Dereference() const {
  if (!IsByRef()) return *this;
  void* at = std::get<void*>(value_);
  // Reads the referenced value as the kind the code names and returns it as an owned value.
  // varBoolean reads a 16-bit integer, and a reference to a variant is followed until it reaches a
  // value that is not a reference.
  auto kind = static_cast<TVarType>(type_ & ~varByRef);
  if (kind & varArray) return Variant(*static_cast<SafeArray*>(at));
  switch (kind) {
    case varSmallint: return *static_cast<int16_t*>(at);
    case varInteger: return *static_cast<int32_t*>(at);
    case varSingle: return *static_cast<float*>(at);
    case varDouble: return *static_cast<double*>(at);
    case varDate: return FromDate(*static_cast<double*>(at));
    case varCurrency: return *static_cast<Currency*>(at);
    case varOleStr: return *static_cast<std::u16string*>(at);
    case varBoolean: return *static_cast<int16_t*>(at) != 0;
    case varVariant: return static_cast<Variant*>(at)->Dereference();
    case varShortInt: return *static_cast<int8_t*>(at);
    case varByte: return *static_cast<uint8_t*>(at);
    case varWord: return *static_cast<uint16_t*>(at);
    case varLongWord: return *static_cast<uint32_t*>(at);
    case varInt64: return *static_cast<int64_t*>(at);
    case varUInt64: return *static_cast<uint64_t*>(at);
    case varString: return *static_cast<std::string*>(at);
    default: CannotConvert(kind);
  }
}

void Variant::CannotConvert(TVarType target) const {
  throw EVariantError("Could not convert variant of type (" + VarTypeName(type_) + ") into type (" +
                      VarTypeName(target) + ")");
}

int64_t Variant::ToInt64() const {
  if (IsByRef()) return Dereference().ToInt64();
  auto rounded = [this](long double value) {
    // nearbyint follows the current rounding mode, which by default rounds to nearest with ties to
    // even, so 2.5 gives 2 and 3.5 gives 4. The limit is 2^63; a NaN fails both comparisons and is
    // refused as well.
    long double whole = std::nearbyint(value);
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!(whole < kLimit && whole >= -kLimit)) CannotConvert(varInt64);
    return static_cast<int64_t>(whole);
  };
  switch (type_) {
    case varEmpty: return 0;
    // Currency holds its raw scaled integer, so it must convert through ToExtended here rather
    // than reach the int64_t read below.
    case varCurrency:
    case varSingle:
    case varDouble:
    case varDate: return rounded(ToExtended());
    case varString:
    case varOleStr: {
      std::string text = ToString();
      int64_t whole = 0;
      // Integer text is parsed directly. Only text that fails that goes through the float reader
      // and rounding, so 25E-1 reads as 2.5 and gives 2.
      if (TryStrToInt64(text, whole)) return whole;
      long double value = 0;
      if (!TryStrToFloat(text, value)) CannotConvert(varInt64);
      return rounded(value);
    }
    default: break;
  }
  if (IsArray()) CannotConvert(varInt64);
  if (const auto* number = std::get_if<int64_t>(&value_)) return *number;
  if (const auto* number = std::get_if<uint64_t>(&value_)) {
    if (*number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) CannotConvert(varInt64);
    return static_cast<int64_t>(*number);
  }
  CannotConvert(varInt64);
}

int32_t Variant::ToInt32() const {
  int64_t value = 0;
  try {
    value = ToInt64();
  } catch (const EVariantError&) {
    CannotConvert(varInteger);
  }
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    CannotConvert(varInteger);
  return static_cast<int32_t>(value);
}

long double Variant::ToExtended() const {
  if (IsByRef()) return Dereference().ToExtended();
  switch (type_) {
    case varEmpty: return 0;
    // Scales the raw integer through Currency; read as a plain int64_t, it would give the unscaled
    // number.
    case varCurrency: return Currency::FromRaw(std::get<int64_t>(value_)).ToExtended();
    case varString:
    case varOleStr: {
      long double value = 0;
      if (!TryStrToFloat(ToString(), value)) CannotConvert(varDouble);
      return value;
    }
    default: break;
  }
  if (const auto* number = std::get_if<int64_t>(&value_)) return static_cast<long double>(*number);
  if (const auto* number = std::get_if<uint64_t>(&value_)) return static_cast<long double>(*number);
  if (const auto* number = std::get_if<double>(&value_)) return *number;
  CannotConvert(varDouble);
}

Currency Variant::ToCurrency() const {
  if (IsByRef()) return Dereference().ToCurrency();
  if (type_ == varCurrency) return Currency::FromRaw(std::get<int64_t>(value_));
  // Any other kind goes through long double. A failure there, or in Currency's own conversion, is
  // reported as a conversion into Currency.
  try {
    return Currency::FromExtended(ToExtended());
  } catch (const EConvertError&) {
    CannotConvert(varCurrency);
  } catch (const EVariantError&) {
    CannotConvert(varCurrency);
  }
}

TDateTime Variant::ToDateTime() const {
  if (IsByRef()) return Dereference().ToDateTime();
  // Text is read as a date only, with no fallback to a number; text that StrToDate refuses throws.
  if (type_ == varString || type_ == varOleStr) {
    try {
      return StrToDate(ToString());
    } catch (const EConvertError&) {
      CannotConvert(varDate);
    }
  }
  try {
    return static_cast<TDateTime>(ToExtended());
  } catch (const EVariantError&) {
    CannotConvert(varDate);
  }
}

bool Variant::ToBoolean() const {
  if (IsByRef()) return Dereference().ToBoolean();
  if (type_ == varString || type_ == varOleStr) {
    std::string text = ToString();
    // True and False, in any case, are checked first. Other text counts as a number, so "0" is
    // false, "2" is true and "yes" throws.
    if (platform::EqualIgnoringCase(text, "True")) return true;
    if (platform::EqualIgnoringCase(text, "False")) return false;
    long double value = 0;
    if (!TryStrToFloat(text, value)) CannotConvert(varBoolean);
    return value != 0;
  }
  try {
    return ToExtended() != 0;
  } catch (const EVariantError&) {
    CannotConvert(varBoolean);
  }
}

std::string Variant::ToString() const {
  if (IsByRef()) return Dereference().ToString();
  switch (type_) {
    case varEmpty: return "";
    case varString: return std::get<std::string>(value_);
    case varOleStr: return Utf16ToUtf8(std::get<std::u16string>(value_));
    // A Boolean prints as True or False, which ToBoolean reads back.
    case varBoolean: return std::get<int64_t>(value_) != 0 ? "True" : "False";
    case varCurrency: return Currency::FromRaw(std::get<int64_t>(value_)).ToString();
    case varDate: return DateTimeToStr(std::get<double>(value_));
    default: break;
  }
  if (const auto* number = std::get_if<int64_t>(&value_)) return std::to_string(*number);
  if (const auto* number = std::get_if<uint64_t>(&value_)) return std::to_string(*number);
  if (const auto* number = std::get_if<double>(&value_))
    return FloatToStr(type_ == varSingle ? static_cast<long double>(static_cast<float>(*number)) : *number);
  CannotConvert(varString);
}

std::u16string Variant::ToWideString() const {
  if (IsByRef()) return Dereference().ToWideString();
  // Wide text is returned as it is, because a round trip through UTF-8 would turn unpaired
  // surrogates into U+FFFD.
  if (type_ == varOleStr) return std::get<std::u16string>(value_);
  return Utf8ToUtf16(ToString());
}

}  // namespace runtime
