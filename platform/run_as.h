#pragma once
// Starting a program with administrator rights: the stand-in for the shell's
// "runas" verb. Where pkexec exists (found on PATH) and a desktop session is
// present (DISPLAY or WAYLAND_DISPLAY set), pkexec starts the program with
// the given arguments in a session of its own; nothing waits for it. pkexec
// clears the environment, so the program is started through env with the
// variables that reach the user's desktop (DISPLAY, XAUTHORITY,
// WAYLAND_DISPLAY, XDG_RUNTIME_DIR) and data folder (XDG_DATA_HOME), those
// that are set: an elevated copy can still open its windows.
#include <string>
#include <vector>

namespace platform {

// An empty text when the program was started, else why it was not.
std::string ShellRunAs(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace platform
