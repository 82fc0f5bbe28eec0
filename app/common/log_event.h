#pragma once
// The log callback of backup and restore runs. It receives one log text, the
// flag Batched (true exactly for output lines of a running service task) and
// the flag NewLine (false when the text extends the line before, as the
// percentage steps of compression do). It returns false once the user has
// asked to abort. An empty function means no callback (the command line).
#include <functional>
#include <string>

namespace app {

using TLogEvent = std::function<bool(const std::string& text, bool batched, bool new_line)>;

}  // namespace app
