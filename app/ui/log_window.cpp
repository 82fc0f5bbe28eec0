#include "app/ui/log_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <utility>

namespace ui {

namespace {

const char kAbort[] = "Abort!";
const char kClose[] = "Close";
// Batched text is handed to the window when more than this has passed.
constexpr uint32_t kBatchMilliseconds = 300;
// How often the window looks for batched text that is due.
constexpr int kFlushTimerMilliseconds = 100;

// Text on its way from the worker to the memo: posted to the window's event
// queue, so that only the window's own thread writes the memo.
class LogTextEvent : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  LogTextEvent(std::string text, bool new_line) : QEvent(Kind()), text(std::move(text)), new_line(new_line) {}
  const std::string text;
  const bool new_line;
};

// The worker's last act: its run is over.
class WorkerEndedEvent : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  WorkerEndedEvent() : QEvent(Kind()) {}
};

// The memo's lines end in "\n"; the runs' texts in CR LF.
QString MemoText(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TDLGLog::TDLGLog(QWidget* owner, platform::TickClock clock)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Memo1(new QPlainTextEdit(this)),
      BTClose(new QPushButton(kClose, this)),
      flush_timer_(new QTimer(this)),
      clock_(std::move(clock)) {
  setObjectName("DLGLog");
  setWindowTitle("Log");
  setFixedSize(673, 392);

  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(8);
  Memo1->setFont(fixed);
  Memo1->setGeometry(0, 0, 673, 353);

  auto* Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(0, 353, 673, 4);

  BTClose->setObjectName("BTClose");
  BTClose->setGeometry(673 - 75 - 8, 392 - 25 - 7, 75, 25);
  BTClose->setDefault(true);
  BTClose->setAutoDefault(true);
  connect(BTClose, &QPushButton::clicked, this, [this] { BTCloseClick(); });

  flush_timer_->setInterval(kFlushTimerMilliseconds);
  connect(flush_timer_, &QTimer::timeout, this, [this] { FlushPending(true); });
}

TDLGLog::~TDLGLog() {
  FAborted = true;
  worker_.reset();
}

bool TDLGLog::AddLog(const std::string& msg, bool batched, bool new_line) {
  const bool result = !FAborted;
  std::lock_guard<std::mutex> guard(batch_lock_);
  if (batched) {
    if (FHasPending)
      FPending += (new_line ? "\r\n" : "") + msg;
    else
      FPending = msg;
    FHasPending = true;
    if (platform::TicksElapsed(FLastFlush, clock_) > kBatchMilliseconds) {
      PostLogText(FPending, new_line);
      FPending.clear();
      FHasPending = false;
      FLastFlush = clock_();
    }
  } else {
    if (FHasPending) {
      PostLogText(FPending, new_line);
      FPending.clear();
      FHasPending = false;
    }
    PostLogText(msg, new_line);
  }
  // The first call of a stretch of batched calls starts its 300 ms; its own
  // test above still measured from the older posting.
  if (batched && !FLastBatched) FLastFlush = clock_();
  FLastBatched = batched;
  return result;
}

void TDLGLog::RunBackup(const app::TBackupTaskSettings& task) {
  RunModal([&task](app::TLogEvent on_log, std::function<void()> on_terminated) {
    return std::make_unique<TBackupThread>(task, std::move(on_log), std::move(on_terminated));
  });
}

void TDLGLog::RunRestore(const app::TBackupTaskSettings& task, const std::string& file_name) {
  RunModal([&task, &file_name](app::TLogEvent on_log, std::function<void()> on_terminated) {
    return std::make_unique<TRestoreThread>(task, file_name, std::move(on_log), std::move(on_terminated));
  });
}

void TDLGLog::RunWorker(std::function<void(const app::TLogEvent& on_log)> work) {
  RunModal([&work](app::TLogEvent on_log, std::function<void()> on_terminated) {
    return std::make_unique<TWorkerThread>([work = std::move(work), on_log = std::move(on_log)] { work(on_log); },
                                           std::move(on_terminated));
  });
}

void TDLGLog::RunModal(const WorkerStart& start) {
  FAborted = false;
  {
    std::lock_guard<std::mutex> guard(batch_lock_);
    FLastBatched = false;
    FLastFlush = 0;
    FPending.clear();
    FHasPending = false;
  }
  Memo1->clear();
  BTClose->setText(kAbort);
  BTClose->setEnabled(true);
  worker_ended_ = false;
  flush_timer_->start();
  worker_ = start([this](const std::string& msg, bool batched, bool new_line) { return AddLog(msg, batched, new_line); },
                  [this] {
                    FlushPending(false);
                    QCoreApplication::postEvent(this, new WorkerEndedEvent);
                  });
  exec();
  // Only the end of the application's loops ends the modal loop of a
  // running worker: the run is asked to stop, and the window goes on
  // showing its lines until it has.
  if (!worker_ended_) FAborted = true;
  while (!worker_ended_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker_.reset();
  hide();
}

bool TDLGLog::Running() const { return BTClose->text() == kAbort; }

void TDLGLog::PostLogText(const std::string& text, bool new_line) {
  QCoreApplication::postEvent(this, new LogTextEvent(text, new_line));
}

void TDLGLog::FlushPending(bool on_due_only) {
  std::lock_guard<std::mutex> guard(batch_lock_);
  if (!FHasPending) return;
  if (on_due_only && platform::TicksElapsed(FLastFlush, clock_) <= kBatchMilliseconds) return;
  // Batched text is the server's output, whose every line starts a new one.
  PostLogText(FPending, true);
  FPending.clear();
  FHasPending = false;
  FLastFlush = clock_();
}

void TDLGLog::customEvent(QEvent* event) {
  if (event->type() == LogTextEvent::Kind()) {
    auto* log_text = static_cast<LogTextEvent*>(event);
    WMLogText(log_text->text, log_text->new_line);
  } else if (event->type() == WorkerEndedEvent::Kind()) {
    WorkerTerminated();
  } else {
    QDialog::customEvent(event);
  }
}

void TDLGLog::WMLogText(const std::string& text, bool new_line) {
  if (new_line) {
    Memo1->appendPlainText(MemoText(text));
    return;
  }
  QTextCursor end(Memo1->document());
  end.movePosition(QTextCursor::End);
  end.insertText(MemoText(text));
}

void TDLGLog::BTCloseClick() {
  if (Running())
    FAborted = true;
  else
    close();
}

void TDLGLog::WorkerTerminated() {
  flush_timer_->stop();
  worker_ended_ = true;
  BTClose->setEnabled(true);
  BTClose->setText(kClose);
}

void TDLGLog::reject() {
  if (!Running()) QDialog::reject();
}

void TDLGLog::closeEvent(QCloseEvent* event) {
  if (Running())
    event->ignore();
  else
    QDialog::closeEvent(event);
}

}  // namespace ui
