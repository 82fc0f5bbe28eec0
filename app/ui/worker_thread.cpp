/*
 * Builds each worker's thread in its member initializer from a lambda that owns the body and the
 * end handler. The backup and restore workers move their task, file name and log callback into
 * that body, so the running thread reads only its own captured copies and none of the object's
 * members.
 */
#include "app/ui/worker_thread.h"

#include <utility>

#include "app/runs/backup_run.h"
#include "app/runs/restore_run.h"

namespace ui {

TWorkerThread::TWorkerThread(std::function<void()> body, std::function<void()> on_terminated)
    : thread_([body = std::move(body), on_terminated = std::move(on_terminated)] {
        try {
          body();
        } catch (...) {
          // The runs log their own errors; what still leaves one (writing
          // "LastBackup" or the backup log) ends the worker unshown.
        }
        // Reached whether the body returned or threw, so the end handler runs exactly once per
        // worker.
        on_terminated();
      }) {}

TWorkerThread::~TWorkerThread() { thread_.join(); }

TBackupThread::TBackupThread(app::TBackupTaskSettings Task, app::TLogEvent OnLog,
                             std::function<void()> on_terminated)
    : TWorkerThread([FTask = std::move(Task), OnLog = std::move(OnLog)] { app::PerformBackup(FTask, true, OnLog); },
                    std::move(on_terminated)) {}

TRestoreThread::TRestoreThread(app::TBackupTaskSettings Task, std::string FileName, app::TLogEvent OnLog,
                               std::function<void()> on_terminated)
    : TWorkerThread([FTask = std::move(Task), FFileName = std::move(FileName), OnLog = std::move(OnLog)] {
        // FFileName is a copy owned by the body, so it outlives the constructor's argument.
        app::PerformRestore(FTask, FFileName, OnLog);
      },
                    std::move(on_terminated)) {}

}  // namespace ui
