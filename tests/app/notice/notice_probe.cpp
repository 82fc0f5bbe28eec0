// Shows the backup error notice of a task from a settings file, as the copy
// of the program started with "ERROR" does; a box is written to standard
// output as "box" and its caption instead of being drawn, an error as "error"
// and its message.
#include <exception>
#include <iostream>

#include "app/common/app_globals.h"
#include "app/notice/backup_error_notice.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  app::IniFileName = argv[1];
  platform::SetMessageBoxPresenter([](const std::string& caption, const std::string&, uint32_t) {
    std::cout << "box " << caption << std::endl;
    return platform::IDOK;
  });
  try {
    app::ShowBackupErrorNotice(argv[2]);
  } catch (const std::exception& error) {
    std::cout << "error " << error.what() << std::endl;
  }
  return 0;
}
