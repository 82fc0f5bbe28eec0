#pragma once
// Starting a program that lives on by itself: the stand-in for the shell's
// "open" of a program. The program gets its own session, the caller's
// environment and no descriptor marked close-on-exec; nobody waits for it,
// but a background thread reaps it when it ends, so no zombie stays.
#include <string>
#include <vector>

namespace platform {

// Starts program (a path) with arguments, in folder unless that is empty.
// Returns 0 when it was started, else the system's error code.
int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder);

}  // namespace platform
