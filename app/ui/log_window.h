#pragma once
// The log window "Log" of backups and restores started from the windows: a
// read-only memo holding the run's log and one button. While a worker runs,
// the button says "Abort!" and only asks the run to stop; the window refuses
// to close (button, Escape, close event, application quit) until the worker
// has ended and the button says "Close". The window lives as long as the
// program and is reused for every run.
//
// AddLog is the runs' log callback. It runs on the worker thread, never
// touches a widget, and hands text to the window as posted events. Output
// lines of a running service task (Batched) are collected and handed over
// at most about every 300 ms; a timer in the window and the worker's end
// hand over what is still pending, so a line never waits for the server's
// next one.
#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/common/log_event.h"
#include "app/tasks/task_settings.h"
#include "app/ui/worker_thread.h"
#include "platform/tick_count.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ui {

class TDLGLog : public QDialog {
 public:
  // A hidden window centred on owner; clock gives the tick count of the
  // batching (tests drive it by hand).
  explicit TDLGLog(QWidget* owner = nullptr, platform::TickClock clock = platform::GetTickCount);
  ~TDLGLog() override;

  // The log callback (app::TLogEvent); any thread. Returns false once the
  // user has pressed "Abort!"; the text is shown all the same.
  bool AddLog(const std::string& msg, bool batched, bool new_line);

  // Each runs the whole start sequence: clears the abort flag, the batching
  // state and the memo; sets the button to "Abort!"; starts an owned worker;
  // shows the window modally; and returns when the user has closed it, with
  // the worker ended and joined.
  void RunBackup(const app::TBackupTaskSettings& task);
  void RunRestore(const app::TBackupTaskSettings& task, const std::string& file_name);
  // The same for any work of a worker that reports through the callback.
  void RunWorker(std::function<void(const app::TLogEvent& on_log)> work);

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  using WorkerStart =
      std::function<std::unique_ptr<TWorkerThread>(app::TLogEvent on_log, std::function<void()> on_terminated)>;
  void RunModal(const WorkerStart& start);
  bool Running() const;
  void PostLogText(const std::string& text, bool new_line);
  // Hands over the pending batched text; on_due_only waits for its 300 ms.
  void FlushPending(bool on_due_only);
  void WMLogText(const std::string& text, bool new_line);
  void BTCloseClick();
  void WorkerTerminated();

  QPlainTextEdit* Memo1;
  QPushButton* BTClose;
  QTimer* flush_timer_;
  platform::TickClock clock_;
  std::unique_ptr<TWorkerThread> worker_;
  bool worker_ended_ = true;

  std::atomic<bool> FAborted{false};
  // The batching state: the worker's, and the flush timer's on the window's thread.
  std::mutex batch_lock_;
  bool FLastBatched = false;
  uint32_t FLastFlush = 0;
  std::string FPending;
  // Whether FPending holds text to hand over; an empty server line is text too.
  bool FHasPending = false;
};

}  // namespace ui
