#pragma once
// Runs a program to its end: feeds it a text on standard input and collects
// what it writes on standard output and standard error. Output goes to
// anonymous files, not pipes, so a program that leaves a daemon behind (which
// keeps those files open) does not hold up the caller.
#include <string>
#include <vector>

namespace platform {

struct ProgramResult {
  int exit_status = 0;  // the program's exit code; 128 + the signal's number when a signal ended it
  std::string output;   // what it wrote on standard output
  std::string errors;   // what it wrote on standard error
};

// Starts argv[0] (searched on PATH when it holds no "/") with argv[1..] as
// its arguments and the caller's environment, and waits for its end.
// Throws std::system_error when the program cannot be started.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace platform
