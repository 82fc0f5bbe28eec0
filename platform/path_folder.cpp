/*
 * Takes the path's parent through std::filesystem: "a/b" gives "a", "/a" gives "/", and a bare "b"
 * gives ".".
 */
#include "platform/path_folder.h"

#include <filesystem>

namespace platform {

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace platform
