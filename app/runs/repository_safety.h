#pragma once
// The paths by which the database server writes and reads files for a run: a
// backup's repository, and a backup being restored with the folder where its
// database is made. Another user who could rename or replace the entries of
// a folder on such a path, or re-point a link on it, could put a link or a
// file of their own in place of the name the server opens, and so take the
// backup or have the server overwrite a file of its account. Such a path is
// refused: every folder on it must belong to root, this process's user or
// the server's account, and nobody else may write to it unless it is sticky;
// a link on it must belong to one of them too; the server's group counts as
// the server (see platform/folder_safety.h). A path accepted is used as it
// resolved, without links, by the run and by the server alike.
#include <string>

namespace app {

// The path resolved: absolute, without links, "." or "..". Raises
// std::runtime_error when a folder or link on it is not safe:
// "Unsafe folder "<folder>": <who may change it> could replace the files that
// the database server writes and reads there. <the mend>", the mend being
// chmod o-w, chmod g-w or setfacl with chmod +t, or a folder of one's own
// (for a link: "it is a symbolic link that belongs to user "<name>", who
// could point it elsewhere and so ..."); and when the path cannot be walked:
// "Cannot check folder "<path>": <system message>. ..." with the mend (let
// this user enter every folder, mend the links).
std::string RequireSafePath(const std::string& path);

}  // namespace app
