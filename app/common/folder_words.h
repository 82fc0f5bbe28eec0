#pragma once
// How the messages about folders and files name their owners and modes:
// users and groups by the names the user and group databases give them
// (their numbers when they have none), modes in four octal digits; and who
// may change an unsafe folder (platform/folder_safety.h).
#include <sys/types.h>

#include <string>

#include "platform/folder_safety.h"

namespace app {

std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);
std::string ModeText(mode_t mode);

// Who may change the folder, as the head of a message says it before "could
// ...": "other users may write to it (mode 0777) and", "it belongs to user
// "mallory", who", "it is a symbolic link that belongs to user "mallory",
// who could point it elsewhere and so".
std::string WhoMayChange(const platform::UnsafeFolder& unsafe);

}  // namespace app
