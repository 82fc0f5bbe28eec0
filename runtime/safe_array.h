#pragma once
// An array of 1 to 16 dimensions, each with its own lower bound and element
// count, of one element kind: Variant (varVariant) or a plain kind (the
// integer kinds, varSingle, varDouble, varCurrency, varDate, varBoolean).
// Plain elements lie in one flat block, the last dimension varying fastest.
//
// Errors are EVariantError: "Unable to create variant array." for a
// dimension count outside 1 to 16, an unsupported kind or a size beyond
// 2 GiB; "Variant array index out of bounds." for an index list of the wrong
// length or an index outside its dimension.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/var_type.h"
#include "runtime/variant.h"

namespace runtime {

struct SafeArrayBound {
  int32_t Lower = 0;
  uint32_t ElementCount = 0;
};

class SafeArray {
 public:
  SafeArray(TVarType element_type, std::vector<SafeArrayBound> bounds);

  TVarType ElementType() const { return element_type_; }
  int DimensionCount() const { return static_cast<int>(bounds_.size()); }
  // Bounds of dimension 1 to DimensionCount(); "Variant array index out of
  // bounds." for any other dimension.
  int32_t LowBound(int dimension) const;
  int32_t HighBound(int dimension) const;
  std::size_t ElementCount() const { return element_count_; }
  // Bytes of one plain element; 0 for an array of variants.
  std::size_t ElementSize() const { return element_size_; }

  // One index per dimension, dimension 1 first.
  Variant GetElement(std::span<const int32_t> indices) const;
  // A plain element receives the value converted to its kind.
  void PutElement(std::span<const int32_t> indices, const Variant& value);
  // The element itself, of an array of variants (else EVariantError).
  Variant& VariantAt(std::span<const int32_t> indices);

  // The flat block of plain elements; empty for an array of variants.
  std::span<const std::byte> Data() const { return data_; }

 private:
  std::size_t Offset(std::span<const int32_t> indices) const;

  TVarType element_type_;
  std::vector<SafeArrayBound> bounds_;
  std::size_t element_count_ = 0;
  std::size_t element_size_ = 0;
  std::vector<std::byte> data_;
  std::vector<Variant> variants_;
};

}  // namespace runtime
