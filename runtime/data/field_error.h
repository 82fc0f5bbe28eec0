#pragma once
// The errors a field raises itself: a value outside the field's range, a
// value the field cannot take or give in the asked form.
#include <stdexcept>

namespace runtime {

class EFieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace runtime
