#pragma once
// A password given on standard input rather than on the command line, where
// every user of the machine could read it while the program runs.
#include <istream>
#include <string>

namespace app {

// The first line of input without its line end (a line feed, or a carriage
// return and a line feed); the last line needs no line end. Raises
// std::runtime_error "No mail password was given on standard input." when
// the input ends before its first byte.
std::string ReadPasswordLine(std::istream& input);

}  // namespace app
