#pragma once
// The error of a text that is no number, date or BCD value of the expected
// kind, for example "'1,5x' is not a valid floating point value".
#include <stdexcept>

namespace runtime {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace runtime
