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
//   \   becomes \\      (cron turns "\\" into one backslash, as it does "\%"
//                        into %)
//   LF  becomes '"$nl"' (a crontab line cannot hold a line break; the command
//                        then begins with nl=$(printf '\nx'); nl=${nl\%x}; )
//   CR  becomes '"$cr"', backspace '"$bs"', made the same way ("crontab -l"
//                        lists those two bytes as "\r" and "\b")
// "cd" is left out without a working folder, the parameters word without
// parameters. A relative folder, and an application beginning with "-",
// get "./" before them so that neither reads as an option or CDPATH entry.
// The item must be storable (WorkItemFault gives no fault).
#include <string>
#include <string_view>

#include "platform/scheduler/work_item.h"

namespace platform {

std::string CronLine(const WorkItem& item);

// True when line is the item's cron line, or the line that earlier versions
// wrote for it: without the begin-date test, or with each backslash written
// as it is. A job whose line has such a form is still read as the work
// item and runs as its line says, until it is written again.
bool IsCronLineOf(std::string_view line, const WorkItem& item);

}  // namespace platform
