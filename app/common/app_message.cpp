/*
 * Every message box of the program goes through ShowAppMessage under one caption, and the usage
 * text is built once and shown with the information icon.
 */
#include "app/common/app_message.h"

#include "platform/message_box.h"

namespace app {

void ShowAppMessage(const std::string& text, uint32_t flags) {
  platform::MessageBox("Vardeck", text, flags);
}

const std::string& UsageText() {
  // A function-local static builds the text on first use and keeps it for the process, so the
  // returned reference stays valid.
  static const std::string text =
      "Valid parametes are:\r\n"
      "\r\n"
      "[task_name] - executes the named backup task\r\n"
      "/CREATESCHEDULE [task_name] - creates scheduled task with default trigger\r\n"
      "/CREATESCHEDULE2 [task_name] - creates scheduled task with relaxed trigger\r\n"
      "/DELETESCHEDULE [task_name] - deletes scheduled task\r\n"
      "/SHOWSCHEDULE [task_name] - displays scheduled task\r\n"
      "/EXPLORER [REG|REMOVE] - adds or removes explorer file type association\r\n"
      "/BACKUP [file_name] - creates backup of given database file\r\n"
      "/RESTORE [file_name] - restores the given database backup file";
  return text;
}

void ShowUsage() { ShowAppMessage(UsageText(), platform::MB_ICONINFORMATION); }

}  // namespace app
