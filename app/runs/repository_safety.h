#pragma once
// The folders where the database server writes and reads files by name for
// a run: a backup's repository, and the folder of a backup being restored.
// Another user who could rename or replace the entries in such a folder
// could put a link or a file of their own in place of the name the server
// opens, and so take the backup or have the server overwrite a file of its
// account. Such a folder is refused: it and every folder above it must
// belong to root, this process's user or the server's account, and nobody
// else may write to it unless it is sticky; the server's group counts as
// the server (see platform/folder_safety.h).
#include <string>

namespace app {

// Raises std::runtime_error when folder, or a folder above it, is not safe:
// "Unsafe folder "<folder>": <who may change it> could replace the files that
// the database server writes and reads there. <the mend>", the mend being
// chmod o-w, chmod g-w or setfacl with chmod +t, or a folder of one's own.
void RequireSafeFolder(const std::string& folder);

}  // namespace app
