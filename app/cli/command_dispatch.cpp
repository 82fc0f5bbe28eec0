#include "app/cli/command_dispatch.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/cli/command_line.h"
#include "app/cli/elevation.h"
#include "app/cli/password_input.h"
#include "app/common/app_globals.h"
#include "app/common/app_message.h"
#include "app/mail/send_test_mail.h"
#include "app/notice/backup_error_notice.h"
#include "app/runs/backup_run.h"
#include "app/schedule/scheduled_task.h"
#include "app/shell/shell_file_types.h"
#include "app/shell/shell_verbs.h"
#include "app/tasks/task_settings.h"
#include "platform/ascii_case.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"

namespace app {

namespace {

bool IsFirstParameter(const char* name) { return CmdSwitchIndex(name) == 1; }

// The number of the command's own parameters: a trailing elevation switch,
// which the restart with administrator rights appends, is none of them, so
// the restarted copy carries out the command as it was typed.
int CommandParamCount() {
  int count = ParamCount();
  return count > 0 && ParamIsSwitch(count, "elevated") ? count - 1 : count;
}

// Parameter I of the command; empty text beyond its parameters.
std::string CommandParam(int i) { return i <= CommandParamCount() ? ParamStr(i) : std::string(); }

// "REG" registers the file types, "REMOVE" removes them, for the machine
// when "SYSTEM" follows; any other word is no order of ours and gets the
// usage text, so a mistyped word never removes anything. The machine's
// registration needs root rights: without them only the copy started with
// administrator rights does it.
void ExplorerCommand(const std::string& order, const std::string& scope) {
  const bool system = platform::EqualIgnoringCase(scope, "SYSTEM");
  const bool reg = platform::EqualIgnoringCase(order, "REG");
  if (!reg && !platform::EqualIgnoringCase(order, "REMOVE")) return ShowUsage();
  if (system && !IsElevated && ::geteuid() != 0) {
    std::string failure = RestartElevated();
    if (!failure.empty())
      throw std::runtime_error("Cannot start " + ProgramPath + " with administrator rights: " + failure);
    return;
  }
  RegisterShellTypes(reg, system);
}

// The password that "/MAILPASSWORD" stores: "-" reads it from standard
// input, so that no command line shows it.
std::string MailPasswordParam(const std::string& param) {
  return param == "-" ? ReadPasswordLine(std::cin) : param;
}

void Dispatch() {
  if (HasCmdSwitch("?") || HasCmdSwitch("HELP"))
    ShowUsage();
  else if (IsFirstParameter("ERROR"))
    ShowBackupErrorNotice(CommandParam(2), CommandParam(3), CommandParam(4) != kNoBackupLog);
  else if (IsFirstParameter("CREATESCHEDULE"))
    CreateScheduledTask(CommandParam(2), false, false);
  else if (IsFirstParameter("CREATESCHEDULE2"))
    CreateScheduledTask(CommandParam(2), false, true);
  else if (IsFirstParameter("DELETESCHEDULE"))
    DeleteScheduledTask(CommandParam(2));
  else if (IsFirstParameter("SHOWSCHEDULE"))
    ShowScheduledTask(CommandParam(2));
  else if (IsFirstParameter("MAILPASSWORD") && CommandParamCount() >= 3)
    SetMailPassword(CommandParam(2), MailPasswordParam(CommandParam(3)));
  else if (IsFirstParameter("MAILPASSWORD") && CommandParamCount() == 2)
    SetMailPassword(CommandParam(2), "");
  else if (IsFirstParameter("MAILTEST"))
    SendTestMail(CommandParam(2));
  else if (IsFirstParameter("EXPLORER"))
    ExplorerCommand(CommandParam(2), CommandParam(3));
  else {
    // The task scheduler, the shell and the desktop's logout stop a run by
    // signal: a task run then ends as a failed run, a run of the file verbs'
    // log window as an aborted one, and the process by that signal (see
    // main.cpp). Taken before the client library or any thread starts.
    const platform::TerminationSignals termination;
    if (IsFirstParameter("BACKUP"))
      BackupFromShell(CommandParam(2));
    else if (IsFirstParameter("RESTORE"))
      RestoreFromShell(CommandParam(2));
    else
      RunBackupTask(CommandParam(1));
  }
}

}  // namespace

void ProcessCommandLine() {
  try {
    Dispatch();
  } catch (const std::exception& error) {
    ShowAppMessage(error.what(), platform::MB_ICONERROR);
  }
}

}  // namespace app
