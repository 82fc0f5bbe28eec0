#pragma once
// The folders where the database server writes and reads files by name for
// a run: a backup's repository, and the folder of a backup being restored.
// Another user who could rename or replace the entries in such a folder
// could put a link or a file of their own in place of the name the server
// opens, and so take the backup or have the server overwrite a file of its
// account. Such a folder is refused: it and every folder above it must
// belong to root, this process's user or the server's account, and nobody
// else may write to it unless it is sticky; the server's group, and a group
// whose members are all of those users, count as them (see
// platform/folder_safety.h).
#include <string>

#include "app/runs/server_needs.h"

namespace app {

// Raises std::runtime_error when folder, or a folder above it, is not safe:
// "Unsafe folder "<folder>": <who may change it> could replace the files that
// the database server writes and reads there. Mend it with <command>, or
// <command>, or use a folder of your own." The commands (folder_mend.h) are
// those the user who runs the program can run, and each also leaves the
// server's account able to do there what `needs` say; when only root can
// change the folder, "Root can mend it with <command>; or use a folder of
// your own."; for a folder of another user, "Use a folder of your own."
void RequireSafeFolder(const std::string& folder, const ServerNeeds& needs);

}  // namespace app
