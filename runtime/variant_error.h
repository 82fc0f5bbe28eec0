#pragma once
// Errors of variants and variant arrays: a conversion the value does not
// allow ("Could not convert variant of type (Null) into type (Integer)"), an
// array index outside the bounds, an array that cannot be made.
#include <stdexcept>
#include <string>

namespace runtime {

class EVariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kVarNotArray = "Variant is not an array.";
inline constexpr const char* kVarArrayBounds = "Variant array index out of bounds.";
inline constexpr const char* kVarArrayCreate = "Unable to create variant array.";

}  // namespace runtime
