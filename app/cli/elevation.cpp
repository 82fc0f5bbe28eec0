/*
 * Restarts with administrator rights by passing ProgramPath and every stored argument after
 * parameter 0, followed by "/elevated", to the platform's run-as call.
 */
#include "app/cli/elevation.h"

#include "app/cli/command_line.h"
#include "app/common/app_globals.h"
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
