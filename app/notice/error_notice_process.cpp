/*
 * Starts the error notice as a detached copy of this program, with an absolute program path and
 * with the program's folder as the working directory.
 */
#include "app/notice/error_notice_process.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/common/app_globals.h"
#include "app/notice/backup_error_notice.h"
#include "platform/detached_process.h"

namespace app {

int StartBackupErrorNotice(const std::string& task_name, const std::string& problems, bool log_written) {
  std::string program = ProgramPath;
  if (!program.empty()) {
    std::error_code error;
    program = std::filesystem::absolute(ProgramPath, error).string();
    if (error) return error.value();
  }
  std::string folder = std::filesystem::path(program).parent_path().string();
  std::vector<std::string> arguments{"/ERROR", task_name};
  // The problems argument is pushed even when empty if no log was written, so "NOLOG" always lands
  // in the fourth place.
  if (!problems.empty() || !log_written) arguments.push_back(problems);
  if (!log_written) arguments.push_back(kNoBackupLog);
  return platform::StartDetachedProcess(program, arguments, folder);
}

}  // namespace app
