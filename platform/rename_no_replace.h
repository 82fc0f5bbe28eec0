#pragma once
// Moving a file to a new name without ever replacing what has that name.

#include <string>

namespace platform {

// Renames from to to unless to exists (then false with errno EEXIST). File
// systems that cannot refuse an existing name in the rename itself get a
// hard link to the new name (which refuses one too) and the removal of the
// old name; when the old name cannot be removed, the new one is removed
// again and the rename fails, so that the file never keeps both names.
// False with errno set on failure.
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace platform
