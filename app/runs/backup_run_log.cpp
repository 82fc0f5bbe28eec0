/*
 * Builds the run's two logs line by line and keeps the callback's latest answer as the abort flag.
 */
#include "app/runs/backup_run_log.h"

#include <utility>

namespace app {

TBackupRunLog::TBackupRunLog(TLogEvent OnLog) : on_log_(std::move(OnLog)) {}

void TBackupRunLog::AddLogLine(const std::string& Msg, bool IsProgress) {
  full_log_ += Msg + "\r\n";
  if (!IsProgress) summary_log_ += Msg + "\r\n";
  // Assigned, not or-ed, so a later true answer clears an earlier abort.
  if (on_log_) aborted_ = !on_log_(Msg, service_running_, true);
}

}  // namespace app
