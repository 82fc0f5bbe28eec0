#pragma once
// The folder that holds a path's last name.
#include <string>

namespace platform {

// The path without its last name, or "." for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace platform
