#pragma once
// Parts of a file name: the extension runs from the last "." of the name's
// last path part to its end; a name whose last part has no "." has none.
#include <string>

namespace app {

// The position of the extension's ".", or npos.
std::string::size_type ExtensionStart(const std::string& name);

// The name with its extension replaced by the given one (which may be empty);
// a name without one gets it appended.
std::string ChangeFileExt(const std::string& name, const std::string& extension);

// The extension with its ASCII letters in lower case; empty when there is none.
std::string LowerCaseExtension(const std::string& name);

}  // namespace app
