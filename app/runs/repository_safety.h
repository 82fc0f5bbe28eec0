#pragma once
// The paths by which the database server writes and reads files for a run: a
// backup's repository, and a backup being restored with the folder where its
// database is made. Another user who could rename or replace the entries of
// a folder on such a path, or re-point a link on it, could put a link or a
// file of their own in place of the name the server opens, and so take the
// backup or have the server overwrite a file of its account. Such a path is
// refused: every folder on it must belong to root, this process's user or
// the server's account, and nobody else may write to it unless it is sticky;
// a link on it must belong to one of them too; the server's group, and a
// group whose members are all of those users, count as them (see
// platform/folder_safety.h). A path accepted is used as it resolved, without
// links, by the run and by the server alike.
#include <string>

#include "app/runs/server_needs.h"
#include "platform/folder_safety.h"

namespace app {

// The path resolved: absolute, without links, "." or "..". Raises
// std::runtime_error when a folder or link on it is not safe:
// "Unsafe folder "<folder>": <who may change it> could replace the files that
// the database server writes and reads there. Mend it with <command>, or
// <command>, or use a folder of your own." The commands (folder_mend.h) are
// those the user who runs the program can run, and each also leaves the
// server's account able to do there what `needs` say; when only root can
// change the folder, "Root can mend it with <command>; or use a folder of
// your own."; for a folder of another user, "Use a folder of your own.";
// for a link of another user: "Unsafe folder "<link>": it is a symbolic link
// that belongs to user "<name>", who could point it elsewhere and so could
// replace ... Use a folder of your own." When the path cannot be walked:
// "Cannot check folder "<path>": <system message>. <the mend>" (let this
// user enter every folder on the path, mend the links, or a folder of one's
// own).
std::string RequireSafePath(const std::string& path, const ServerNeeds& needs);

// The same walk with all it holds: the deepest existing folder open as it was
// judged, the names still missing below it (platform/folder_safety.h).
platform::JudgedPath JudgeSafePath(const std::string& path, const ServerNeeds& needs);

}  // namespace app
