#include "app/cli/command_line.h"

#include <utility>

#include "app/cli/command_line_text.h"
#include "platform/ascii_case.h"

namespace app {

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// The number of parameters, counted once when the arguments are stored, so
// that scanning every parameter for a switch takes time in step with their
// number rather than its square.
int& StoredParamCount() {
  static int count = 0;
  return count;
}

}  // namespace

void SetCommandLine(std::vector<std::string> arguments) {
  int count = 0;
  while (static_cast<size_t>(count) + 1 < arguments.size() && !arguments[count + 1].empty()) ++count;
  Arguments() = std::move(arguments);
  StoredParamCount() = count;
}

const std::vector<std::string>& CommandLineArguments() { return Arguments(); }

int ParamCount() { return StoredParamCount(); }

std::string ParamStr(int i) {
  if (i < 0 || i > ParamCount()) return {};
  return Arguments()[i];
}

bool ParamIsSwitch(int i, std::string_view name) {
  if (i < 1 || i > ParamCount()) return false;
  std::string_view parameter = Arguments()[i];
  return (parameter[0] == '/' || parameter[0] == '-') &&
         platform::EqualIgnoringCase(parameter.substr(1), name);
}

int CmdSwitchIndex(std::string_view name) {
  for (int i = 1; i <= ParamCount(); ++i)
    if (ParamIsSwitch(i, name)) return i;
  return -1;
}

bool HasCmdSwitch(std::string_view name) { return CmdSwitchIndex(name) >= 0; }

std::string GetCommandLineTail() {
  std::string text = JoinCommandLine(Arguments());
  std::string first;
  return text.substr(SplitFirstToken(text, first));
}

}  // namespace app
