/*
 * Restarts the program through the platform's run-as, passing the current arguments without the
 * program name plus "/elevated", and returns what ShellRunAs returns.
 */
#include "app/elevation.h"

#include "app/app_globals.h"
#include "app/command_line.h"
#include "platform/run_as.h"

namespace app {

std::string RestartElevated() {
  const auto& arguments = CommandLineArguments();
  std::vector<std::string> parameters;
  if (!arguments.empty()) parameters.assign(arguments.begin() + 1, arguments.end());
  parameters.push_back("/elevated");
  return platform::ShellRunAs(ProgramPath, parameters);
}

}  // namespace app
