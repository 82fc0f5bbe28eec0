#pragma once
// Starting a program with administrator rights: the stand-in for the shell's
// "runas" verb. Where pkexec exists (found on PATH) and a desktop session is
// present (DISPLAY or WAYLAND_DISPLAY set), pkexec starts the program with
// the given arguments in a session of its own; nothing waits for it. Where
// that cannot start, one line on standard error says why.
#include <string>
#include <vector>

namespace platform {

void ShellRunAs(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace platform
