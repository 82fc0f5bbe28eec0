// Vardeck: backups of Firebird databases, run from the command line, from
// scheduled jobs and from the desktop.
//
// Start-up fixes the settings file beside the program and makes sure it can
// be written: when it cannot, a user other than root gets the program
// restarted with administrator rights and "/elevated" appended, and it ends;
// when no such copy can start, it says why on standard error and, with a
// display, in a message box too.
// Then it opens the main window (no parameters, or only the elevation
// switch) or carries out one command. The exit code is 0, except when root
// or the elevated copy cannot write the settings file, or when the settings
// file is no INI file (not a regular file, or too large), which ends every
// user's start at once with a message naming it. A task run, a window
// or a file verb's log window that a termination signal stopped ends the
// process by that signal once its run has tidied up, as the signal would
// have, so that a stopped run never reports success.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/cli/command_dispatch.h"
#include "app/cli/command_line.h"
#include "app/cli/elevation.h"
#include "app/cli/program_path.h"
#include "app/common/app_globals.h"
#include "app/common/app_message.h"
#include "app/tasks/settings_file.h"
#include "app/tasks/task_settings.h"
#include "app/ui/qt_presenters.h"
#include "app/ui/shell_run_window.h"
#include "app/ui/window_mode.h"
#include "app/ui/window_presenters.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"

int main(int argc, char** argv) {
  app::SetCommandLine(std::vector<std::string>(argv, argv + argc));
  app::ProgramPath = app::ReadProgramPath(argc > 0 ? argv[0] : "vardeck");
  app::IniFileName = app::IniFileNameFor(app::ProgramPath);
  app::IsElevated = app::HasCmdSwitch("elevated");
  // Boxes and dialogs become windows when a display answers.
  const bool display = ui::InstallWindowPresenters();

  try {
    app::CheckIniWritable(true);
  } catch (const app::ESettingsFileRefused& error) {
    // No rights make a pipe, a device or a huge file a settings file.
    app::ShowAppMessage(error.what(), platform::MB_ICONERROR);
    return 1;
  } catch (const std::exception& error) {
    // Administrator rights would change nothing for root or the elevated copy.
    if (app::IsElevated || ::geteuid() == 0) {
      app::ShowAppMessage(error.what(), platform::MB_ICONERROR);
      return 1;
    }
    std::string failure = app::RestartElevated();
    if (!failure.empty()) {
      std::fprintf(stderr, "Vardeck: %s\nVardeck: cannot start %s with administrator rights: %s\n", error.what(),
                   app::ProgramPath.c_str(), failure.c_str());
      // Started from the desktop, nobody may read the terminal.
      if (display)
        app::ShowAppMessage(std::string(error.what()) + "\r\nCannot start " + app::ProgramPath +
                                " with administrator rights: " + failure,
                            platform::MB_ICONERROR);
    }
    return 0;
  }

  int parameters = app::ParamCount();
  if ((parameters == 0 && !app::IsElevated) || (parameters == 1 && app::IsElevated)) {
    // Logging out or shutting down ends the windows by signal: a run under
    // way ends as an aborted run first. Taken before any thread starts.
    {
      const platform::TerminationSignals termination;
      ui::RunMainWindow();
    }
    if (const int signal = platform::ReceivedTerminationSignal()) platform::EndProcessBySignal(signal);
  } else {
    // With a display the commands' boxes are windows; without one (cron)
    // they stay on standard error.
    ui::InstallQtPresenters();
    ui::InstallShellRunWindow();
    app::ProcessCommandLine();
    if (const int signal = platform::ReceivedTerminationSignal()) platform::EndProcessBySignal(signal);
  }
  return 0;
}
