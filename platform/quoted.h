#pragma once
// A name as messages show it: between double quotes, unchanged inside.
#include <string>

namespace platform {

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace platform
