#include "app/common/file_name_parts.h"

namespace app {

std::string::size_type ExtensionStart(const std::string& name) {
  std::string::size_type dot = name.find_last_of("./");
  return dot != std::string::npos && name[dot] == '.' ? dot : std::string::npos;
}

std::string ChangeFileExt(const std::string& name, const std::string& extension) {
  return name.substr(0, ExtensionStart(name)) + extension;
}

std::string LowerCaseExtension(const std::string& name) {
  std::string::size_type start = ExtensionStart(name);
  std::string extension = start == std::string::npos ? std::string() : name.substr(start);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace app
