#pragma once
// Text formatting with text arguments: "%" [index ":"] ["-"] [width]
// ["." precision] type, where index, width and precision are digits or "*",
// and the only type is "s" (either case). "%%" gives "%". A format that ends
// inside a specifier ends the output there. A width or precision above
// 32,767, the size of FormatStr's declared result, counts as 32,767.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrik {

// A specifier that cannot be applied; what() is the message, naming the
// specifier's text (cut to 31 characters).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FormatError for a type other than "s" ("Format '%s' invalid or
// incompatible with argument") and for a specifier without an argument ("No
// argument for format '%s'").
std::string FormatText(std::string_view format, std::span<const std::string_view> args);

}  // namespace tovrik
