/*
 * Holds an array of one element kind, checked and sized once in the constructor: plain kinds are
 * kept as raw bytes in data_ and variants in variants_, both in one flat order. Offset turns an
 * index list into that flat position, and every element access goes through it, so each access is
 * bound-checked. GetElement and PutElement convert between the stored bytes and a Variant of the
 * array's kind.
 */
#include "runtime/safe_array.h"

#include <cstring>

#include "runtime/variant_error.h"

namespace runtime {

namespace {

constexpr int kMaxDimensions = 16;
// The largest total storage the constructor accepts is 2^31 bytes; for an array of variants, each
// element counts as sizeof(Variant).
constexpr std::size_t kMaxBytes = std::size_t{1} << 31;

std::size_t PlainElementSize(TVarType type) {
  switch (type) {
    case varShortInt:
    case varByte: return 1;
    case varSmallint:
    case varWord:
    case varBoolean: return 2;
    case varInteger:
    case varLongWord:
    case varSingle: return 4;
    case varDouble:
    case varDate:
    case varCurrency:
    case varInt64:
    case varUInt64: return 8;
    default: return 0;
  }
}

// Copies through memcpy, so an element at any byte offset is read without alignment or aliasing
// trouble; Store writes the same way.
template <class T>
T Load(const std::byte* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(std::byte* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

SafeArray::SafeArray(TVarType element_type, std::vector<SafeArrayBound> bounds)
    : element_type_(element_type), bounds_(std::move(bounds)) {
  element_size_ = PlainElementSize(element_type_);
  bool supported = element_type_ == varVariant || element_size_ != 0;
  if (!supported || bounds_.empty() || bounds_.size() > kMaxDimensions)
    throw EVariantError(kVarArrayCreate);
  std::size_t slot = element_size_ != 0 ? element_size_ : sizeof(Variant);
  std::size_t count = 1;
  for (const SafeArrayBound& bound : bounds_) {
    // Computed in 64 bits so the high bound can be checked to fit int32_t, which HighBound relies
    // on: Lower INT32_MAX with 2 elements reaches 2^31 and throws. A count of 0 is allowed, and it
    // makes every later Offset call throw.
    int64_t upper = int64_t{bound.Lower} + bound.ElementCount - 1;
    if (upper > INT32_MAX) throw EVariantError(kVarArrayCreate);
    // Checked before multiplying, so the total never passes 2 GiB or overflows; a zero count skips
    // the division. For doubles with counts 65536 then 4096, the second limit is 2^28 / 4096 =
    // 65536, so exactly 2 GiB passes. A second count of 4097 lowers the limit to 65520 and throws.
    if (bound.ElementCount != 0 && count > kMaxBytes / slot / bound.ElementCount)
      throw EVariantError(kVarArrayCreate);
    count *= bound.ElementCount;
  }
  element_count_ = count;
  if (element_type_ == varVariant)
    variants_.resize(count);
  else
    data_.resize(count * element_size_);
}

int32_t SafeArray::LowBound(int dimension) const {
  if (dimension < 1 || dimension > DimensionCount()) throw EVariantError(kVarArrayBounds);
  return bounds_[static_cast<std::size_t>(dimension - 1)].Lower;
}

int32_t SafeArray::HighBound(int dimension) const {
  int32_t lower = LowBound(dimension);
  return static_cast<int32_t>(int64_t{lower} + bounds_[static_cast<std::size_t>(dimension - 1)].ElementCount - 1);
}

std::size_t SafeArray::Offset(std::span<const int32_t> indices) const {
  if (indices.size() != bounds_.size()) throw EVariantError(kVarArrayBounds);
  std::size_t offset = 0;
  for (std::size_t k = 0; k < bounds_.size(); ++k) {
    // Row-major order, with the last index varying fastest. With bounds (Lower 1, 3 elements) and
    // (Lower 0, 4 elements), indices (2, 3) give 1 * 4 + 3 = 7.
    int64_t position = int64_t{indices[k]} - bounds_[k].Lower;
    if (position < 0 || position >= int64_t{bounds_[k].ElementCount}) throw EVariantError(kVarArrayBounds);
    offset = offset * bounds_[k].ElementCount + static_cast<std::size_t>(position);
  }
  return offset;
}

Variant SafeArray::GetElement(std::span<const int32_t> indices) const {
  std::size_t offset = Offset(indices);
  if (element_type_ == varVariant) return variants_[offset];
  const std::byte* at = data_.data() + offset * element_size_;
  switch (element_type_) {
    case varShortInt: return Load<int8_t>(at);
    case varByte: return Load<uint8_t>(at);
    case varSmallint: return Load<int16_t>(at);
    case varWord: return Load<uint16_t>(at);
    case varBoolean: return Load<int16_t>(at) != 0;
    case varInteger: return Load<int32_t>(at);
    case varLongWord: return Load<uint32_t>(at);
    case varSingle: return Load<float>(at);
    case varDouble: return Load<double>(at);
    // FromDate makes the result a varDate rather than a plain double, and FromRaw keeps currency
    // as its scaled integer.
    case varDate: return Variant::FromDate(Load<double>(at));
    case varCurrency: return Currency::FromRaw(Load<int64_t>(at));
    case varInt64: return Load<int64_t>(at);
    default: return Load<uint64_t>(at);
  }
}

void SafeArray::PutElement(std::span<const int32_t> indices, const Variant& value) {
  std::size_t offset = Offset(indices);
  if (element_type_ == varVariant) {
    variants_[offset] = value;
    return;
  }
  std::byte* at = data_.data() + offset * element_size_;
  switch (element_type_) {
    // A narrowing cast keeps only the low bits, so 300 stored in a varByte element reads back as
    // 44. varInteger goes through ToInt32 instead, which throws outside its range.
    case varShortInt: Store(at, static_cast<int8_t>(value.ToInt64())); break;
    case varByte: Store(at, static_cast<uint8_t>(value.ToInt64())); break;
    case varSmallint: Store(at, static_cast<int16_t>(value.ToInt64())); break;
    case varWord: Store(at, static_cast<uint16_t>(value.ToInt64())); break;
    case varBoolean: Store(at, static_cast<int16_t>(value.ToBoolean() ? -1 : 0)); break;
    case varInteger: Store(at, value.ToInt32()); break;
    case varLongWord: Store(at, static_cast<uint32_t>(value.ToInt64())); break;
    case varSingle: Store(at, static_cast<float>(value.ToDouble())); break;
    case varDouble: Store(at, value.ToDouble()); break;
    case varDate: Store(at, value.ToDateTime()); break;
    case varCurrency: Store(at, value.ToCurrency().Raw()); break;
    case varInt64: Store(at, value.ToInt64()); break;
    default: Store(at, static_cast<uint64_t>(value.ToInt64())); break;
  }
}

Variant& SafeArray::VariantAt(std::span<const int32_t> indices) {
  if (element_type_ != varVariant) throw EVariantError(kVarArrayBounds);
  return variants_[Offset(indices)];
}

}  // namespace runtime
