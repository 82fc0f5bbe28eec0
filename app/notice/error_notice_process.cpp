#include "app/notice/error_notice_process.h"

#include <filesystem>
#include <system_error>

#include "app/common/app_globals.h"
#include "platform/detached_process.h"

namespace app {

int StartBackupErrorNotice(const std::string& task_name) {
  std::string program = ProgramPath;
  if (!program.empty()) {
    std::error_code error;
    program = std::filesystem::absolute(ProgramPath, error).string();
    if (error) return error.value();
  }
  std::string folder = std::filesystem::path(program).parent_path().string();
  return platform::StartDetachedProcess(program, {"/ERROR", task_name}, folder);
}

}  // namespace app
