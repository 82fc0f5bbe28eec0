/*
 * Shows the warning box for a failed backup run. ShowBackupErrorNotice beeps, takes a per-task
 * named lock and reads the task's "DB" and "Location" from its section. It then builds the message
 * text, with LocalDateTimeText supplying the time in the user's own formats.
 */
#include "app/notice/backup_error_notice.h"

#include <locale.h>
#include <time.h>

#include "app/tasks/settings_file.h"
#include "app/tasks/task_lock_name.h"
#include "app/tasks/task_settings.h"
#include "platform/message_box.h"
#include "platform/named_lock.h"

namespace app {

namespace {

// The current date and time in the user's date and time formats.
std::string LocalDateTimeText() {
  time_t now = ::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  // The empty locale name takes the time format from the environment. If that fails, the "C"
  // locale is used; if even that fails, the time text stays empty.
  locale_t user_locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!user_locale) user_locale = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  char text[256] = {};
  if (user_locale) {
    ::strftime_l(text, sizeof text, "%x %X", &local, user_locale);
    ::freelocale(user_locale);
  }
  return text;
}

}  // namespace

void ShowBackupErrorNotice(const std::string& TaskName, const std::string& Problems, bool LogWritten) {
  platform::MessageBeep();
  // One notice per task at a time.
  platform::NamedLock notice_open(TaskLockName("backup error", TaskName));
  // Without a usable lock the notice still shows: a failure is never dropped unseen.
  if (!notice_open.Owned() && notice_open.Problem().empty()) return;
  // Reaching this point means this process holds the lock or could not use it. The lock stays held
  // until notice_open goes out of scope, which happens after the box is closed.
  if (!IniSectionExists(TaskName)) throw ENoSuchTask("show the backup error of", TaskName);
  std::string location = ReadIniString(TaskName, "Location");
  std::string db = ReadIniString(TaskName, "DB");
  const std::string pointer = LogWritten ? "For more info examine the backup log in " + location
                                         : "No backup log was written in " + location + "; the reason follows.";
  platform::MessageBox("Database backup",
                       "There was a problem while creating a backup!\r\nTime: " + LocalDateTimeText() +
                           "\r\nDatabase: " + db + "\r\n\r\n" + pointer +
                           (Problems.empty() ? "" : "\r\n\r\n" + Problems),
                       platform::MB_OK | platform::MB_ICONWARNING | platform::MB_SERVICE_NOTIFICATION);
}

}  // namespace app
