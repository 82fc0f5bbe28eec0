#pragma once
// How the messages about folders and files of a run name their owners and
// modes: users and groups by the names the user and group databases give
// them (their numbers when they have none), modes in four octal digits.
#include <sys/types.h>

#include <string>

namespace app {

std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);
std::string ModeText(mode_t mode);

}  // namespace app
