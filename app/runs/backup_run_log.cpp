#include "app/runs/backup_run_log.h"

#include <utility>

namespace app {

TBackupRunLog::TBackupRunLog(TLogEvent OnLog) : onLog_(std::move(OnLog)) {}

void TBackupRunLog::AddLogLine(const std::string& Msg, bool IsProgress) {
  fullLog_ += Msg + "\r\n";
  if (!IsProgress) summaryLog_ += Msg + "\r\n";
  if (onLog_) aborted_ = !onLog_(Msg, serviceRunning_, true);
}

}  // namespace app
