#pragma once
// Whether other users could change what a path names, for work of the
// program's own that the database server plays no part in: the settings
// file, and the desktop's data folders that root registers the file types
// in. The rule is that of a repository (platform/folder_safety.h): every
// folder on the path, and every link, must belong to root or this process's
// user, and nobody else may write to a folder unless it is sticky; a group
// whose members are all of them counts as them. The messages follow those
// about a repository: the folder (or file), what makes it unsafe, the mend.
#include <string>

namespace app {

// Empty when the path is safe in the sense above, else why not:
// "Unsafe folder "<folder>": <who may change it> could replace <what>. Mend
// it with <command>[, or chmod +t "<folder>"]." ("Root can mend it with
// <command>." for a user who may not change it; "Use a folder of your own."
// for a folder or link of another user), or "Cannot check folder "<path>":
// <system message>." With file_too the last name, when it is a regular file,
// must be a file of root or this user that nobody else may write either:
// "Unsafe file "<file>": ... could change it. Mend it with <command>."
std::string UnsafePathProblem(const std::string& path, const std::string& what, bool file_too);

}  // namespace app
