#pragma once
// The two logs of one backup run. Every line goes to the full log; lines that
// are not progress lines also go to the summary log. Both start as one CR LF
// and every line ends in CR LF. Each line is also handed to the run's log
// callback (Batched while a service task runs, NewLine always), whose answer
// decides whether the run has been asked to abort.
#include <string>

#include "app/common/log_event.h"

namespace app {

class TBackupRunLog {
 public:
  explicit TBackupRunLog(TLogEvent OnLog);

  // Appends Msg to the logs and hands it to the callback; Aborted becomes the
  // negation of the callback's answer (unchanged without a callback).
  void AddLogLine(const std::string& Msg, bool IsProgress);

  bool Aborted() const { return aborted_; }
  void SetServiceRunning(bool running) { service_running_ = running; }
  const std::string& FullLog() const { return full_log_; }
  const std::string& SummaryLog() const { return summary_log_; }
  const TLogEvent& OnLog() const { return on_log_; }

 private:
  TLogEvent on_log_;
  bool aborted_ = false;
  bool service_running_ = false;
  std::string full_log_ = "\r\n";
  std::string summary_log_ = "\r\n";
};

}  // namespace app
