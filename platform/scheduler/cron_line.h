#pragma once
// The crontab line that runs a work item:
//   <minute> <hour> * * <days> [ "$(date +\%Y\%m\%d)" -ge <begin> ] && cd '<working folder>' && exec '<application>' '<parameters>'
// The days are cron's weekday numbers (0 Sunday ... 6 Saturday) of the
// trigger's days; cron itself knows no begin date, so the command starts the
// program only from the trigger's begin date (YYYYMMDD, local time) on. The
// command is for /bin/sh and every field is one
// single-quoted word, so no text in it can run a command:
//   '   becomes '\''
//   %   becomes '\%'    (cron turns a bare % into a line break and cuts the
//                        command there; "\%" gives a plain %)
//   LF  becomes '"$nl"' (a crontab line cannot hold a line break; the command
//                        then begins with nl=$(printf '\nx'); nl=${nl\%x}; )
//   CR  becomes '"$cr"', backspace '"$bs"', made the same way ("crontab -l"
//                        lists those two bytes as "\r" and "\b")
// "cd" is left out without a working folder, the parameters word without
// parameters. A relative folder, and an application beginning with "-",
// get "./" before them so that neither reads as an option or CDPATH entry.
// The item must be storable (WorkItemFault gives no fault).
#include <string>

#include "platform/scheduler/work_item.h"

namespace platform {

std::string CronLine(const WorkItem& item);

// The same line without the begin-date test: a job whose line lacks the test
// is still read as a work item and runs as its line says, until it is
// written again.
std::string CronLineWithoutBeginTest(const WorkItem& item);

}  // namespace platform
