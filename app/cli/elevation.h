#pragma once
// Restarting the program with administrator rights.
#include <string>

namespace app {

// Starts a second copy of the program with administrator rights and the same
// arguments followed by "/elevated"; does not wait for it. Returns an empty
// text when the copy was started, else why it was not.
std::string RestartElevated();

}  // namespace app
