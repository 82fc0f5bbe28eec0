#pragma once
// Where the program lives and where its settings file is.
#include <string>

namespace app {

// The full path of the running program as the kernel reports it
// (/proc/self/exe); when that cannot be read, Argv0 made absolute.
std::string ReadProgramPath(const std::string& argv0);

// The settings file of a program: its path with the extension replaced by
// ".ini", or ".ini" appended when the file name has none. A leading dot of
// the file name does not start an extension.
std::string IniFileNameFor(const std::string& program_path);

}  // namespace app
