#pragma once
// A repository that a run creates: the folder and every missing folder above
// it are made private to this user (0700) and given to the database server's
// account, which creates and writes files in it (see server_access.h);
// other users get nothing. Folders that exist are left as they are.
#include <string>
#include <vector>

namespace app {

// Creates the missing folders of the path. Returns the lines for the run's
// log about folders that the server's account could not be given; raises
// std::runtime_error "Cannot create folder "<folder>". <reason>" when a
// folder cannot be made.
std::vector<std::string> CreateRepositoryFolder(const std::string& folder);

}  // namespace app
