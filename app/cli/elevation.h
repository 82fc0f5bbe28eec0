#pragma once
// Restarting the program with administrator rights.
namespace app {

// Starts a second copy of the program with administrator rights and the same
// arguments followed by "/elevated"; does not wait for it.
void RestartElevated();

}  // namespace app
