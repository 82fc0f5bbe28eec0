#pragma once
// The worker threads of backups and restores started from the windows. A
// worker starts when it is made and runs its body once; an error that leaves
// the body ends it without a word (the runs report their own errors through
// the log callback). As its last act, also after such an error, it calls its
// end handler on its own thread. Its owner joins it: the destructor waits
// for the body and the end handler to finish; nothing frees itself.
#include <functional>
#include <string>
#include <thread>

#include "app/common/log_event.h"
#include "app/tasks/task_settings.h"

namespace ui {

class TWorkerThread {
 public:
  TWorkerThread(std::function<void()> body, std::function<void()> on_terminated);
  virtual ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

 private:
  std::thread thread_;
};

// PerformBackup of Task, verbose, logging through OnLog.
class TBackupThread : public TWorkerThread {
 public:
  TBackupThread(app::TBackupTaskSettings Task, app::TLogEvent OnLog, std::function<void()> on_terminated);
};

// PerformRestore of FileName with the server and credentials of Task.
class TRestoreThread : public TWorkerThread {
 public:
  TRestoreThread(app::TBackupTaskSettings Task, std::string FileName, app::TLogEvent OnLog,
                 std::function<void()> on_terminated);
};

}  // namespace ui
