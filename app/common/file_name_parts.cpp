/*
 * Finds a name's extension once and builds the other two answers from that position, replacing or
 * lower-casing what follows it.
 */
#include "app/common/file_name_parts.h"

#include "platform/ascii_case.h"

namespace app {

std::string::size_type ExtensionStart(const std::string& name) {
  // Searching for both characters at once means a '.' inside a folder part, as in "a.d/x", is
  // found before the '/' and rejected.
  std::string::size_type dot = name.find_last_of("./");
  return dot != std::string::npos && name[dot] == '.' ? dot : std::string::npos;
}

std::string ChangeFileExt(const std::string& name, const std::string& extension) {
  return name.substr(0, ExtensionStart(name)) + extension;
}

std::string LowerCaseExtension(const std::string& name) {
  std::string::size_type start = ExtensionStart(name);
  return start == std::string::npos ? std::string() : platform::AsciiLowerCase(name.substr(start));
}

}  // namespace app
