#pragma once
// Names of the temporary files and folders that a process makes beside their
// final place: a pattern whose trailing "XXXXXX" becomes six random letters
// and digits, and the test whether a name is such a name.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The six characters that a pattern ends in, or that are appended to it.
inline constexpr std::string_view kRandomSuffix = "XXXXXX";

// The pattern with its trailing "XXXXXX" (appended when missing) replaced by
// six random letters and digits.
std::string WithRandomSuffix(const std::string& pattern);

// True when name is a stem (not empty), then marker, then six letters or
// digits: a name made from the pattern stem + marker + "XXXXXX".
bool IsTemporaryName(std::string_view name, std::string_view marker);

// The stem of such a name.
std::string_view TemporaryNameStem(std::string_view name, std::string_view marker);

// Calls found with the path of each entry of folder that bears such a name
// with marker and, when stem_is_ours is given, a stem it accepts. A folder
// that cannot be read holds none.
void ForEachTemporaryName(const std::string& folder, std::string_view marker,
                          const std::function<bool(std::string_view stem)>& stem_is_ours,
                          const std::function<void(const std::string& path)>& found);

}  // namespace platform
