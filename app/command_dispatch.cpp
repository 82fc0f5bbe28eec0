/*
 * Runs the one command of a command-line run, choosing it from parameter 1 in a fixed order and
 * showing any std::exception in an error message box.
 */
#include "app/command_dispatch.h"

#include <exception>

#include "app/app_message.h"
#include "app/backup_error_notice.h"
#include "app/backup_run.h"
#include "app/command_line.h"
#include "app/scheduled_task.h"
#include "app/task_settings.h"
#include "app/test_mail.h"
#include "platform/message_box.h"

namespace app {

namespace {

// A switch anywhere but first does not select its command: "x /ERROR" runs task x.
bool IsFirstParameter(const char* name) { return CmdSwitchIndex(name) == 1; }

void Dispatch() {
  if (HasCmdSwitch("?") || HasCmdSwitch("HELP"))
    ShowUsage();
  else if (IsFirstParameter("ERROR"))
    ShowBackupErrorNotice(ParamStr(2));
  else if (IsFirstParameter("CREATESCHEDULE"))
    CreateScheduledTask(ParamStr(2), false, false);
  else if (IsFirstParameter("CREATESCHEDULE2"))
    CreateScheduledTask(ParamStr(2), false, true);
  else if (IsFirstParameter("DELETESCHEDULE"))
    DeleteScheduledTask(ParamStr(2));
  else if (IsFirstParameter("SHOWSCHEDULE"))
    ShowScheduledTask(ParamStr(2));
  else if (IsFirstParameter("MAILPASSWORD") && ParamCount() >= 3)
    SetMailPassword(ParamStr(2), ParamStr(3));
  else if (IsFirstParameter("MAILPASSWORD") && ParamCount() == 2)
    SetMailPassword(ParamStr(2), "");
  else if (IsFirstParameter("MAILTEST"))
    SendTestMail(ParamStr(2));
  else
    RunBackupTask(ParamStr(1));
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
