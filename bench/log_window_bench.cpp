// A verbose backup through the real log window beside the same backup with a
// log callback that only counts its lines, taking turns in each round so
// that both sides see the same load. For the window run it reports the time
// from the start until the button says "Close" (the memo then shows the last
// line), whether the memo holds exactly the lines the run logged, and the
// longest stall of the window's thread, taken from a 10 ms timer on it.
// Prints the minimum and median of each figure.
//
// Needs the server of scripts/firebird (SYSDBA / masterkey); uses
// the offscreen platform unless QT_QPA_PLATFORM names another.
//   log_window_bench [small tables, default 2000] [MB of rows, default 200] [rounds, default 3]
//                    [folder, default the temp folder]
// The database it creates it drops at the end.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common/app_globals.h"
#include "app/runs/backup_run.h"
#include "app/ui/log_window.h"
#include "bench/bench_tools.h"
#include "bench/sample_database.h"
#include "bench/sample_task.h"

namespace {

namespace fs = std::filesystem;

// A fresh repository the server may write into.
std::string Repository(const std::string& path) {
  fs::remove_all(path);
  fs::create_directory(path);
  ::chmod(path.c_str(), 0777);
  return path;
}

struct WindowRun {
  double seconds = 0;       // start until the button says "Close"
  double stallSeconds = 0;  // the longest gap between two ticks of the timer, less its interval
  bool memoComplete = false;
  long lines = 0;
};

constexpr int kTickMilliseconds = 10;

// The backup in the log window; the run's lines, as the memo must show them,
// are collected on the way.
WindowRun RunInWindow(ui::TDLGLog& window, const app::TBackupTaskSettings& task) {
  WindowRun result;
  std::string logged;
  auto* memo = window.findChild<QPlainTextEdit*>("Memo1");
  auto* button = window.findChild<QPushButton*>("BTClose");
  QElapsedTimer clock;
  qint64 lastTick = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    result.stallSeconds = std::max(result.stallSeconds, (now - lastTick) / 1e9 - kTickMilliseconds / 1e3);
    lastTick = now;
    if (button->text() != "Close" || result.seconds > 0) return;
    result.seconds = now / 1e9;
    std::string shown = memo->toPlainText().toStdString();
    std::string expected = logged;
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
    result.memoComplete = shown == expected;
    result.lines = memo->document()->blockCount();
    window.close();
  });
  clock.start();
  ticker.start(kTickMilliseconds);
  window.RunWorker([&](const app::TLogEvent& onLog) {
    app::PerformBackup(task, true, [&](const std::string& text, bool batched, bool newLine) {
      if (newLine && !logged.empty()) logged += "\n";
      logged += text;
      return onLog(text, batched, newLine);
    });
  });
  return result;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const int tables = argc > 1 ? std::max(0, std::atoi(argv[1])) : 2000;
  const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::string folder = ((argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path()) / "log-window-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  ::chmod(folder.c_str(), 0777);  // the server writes the database as its own user
  const std::string database = folder + "/bench.fdb";
  app::IniFileName = folder + "/bench.ini";

  std::printf("Creating a database of %d MB of rows and %d small tables...\n", megabytes, tables);
  std::fflush(stdout);
  bench::CreateSampleDatabase(folder, database, megabytes);
  bench::AddSmallTables(folder, database, tables);
  std::printf("Database: %.0f MB\n", static_cast<double>(fs::file_size(database)) / 1e6);

  app::TBackupTaskSettings task = bench::SampleTask("log window bench", database);
  task.Location = folder + "/repository";

  ui::TDLGLog window;
  std::vector<double> windowTimes, referenceTimes, ratios, stalls;
  bool everyMemoComplete = true;
  long referenceLines = 0, windowLines = 0;
  for (int round = 0; round < rounds; ++round) {
    double windowTime = 0, referenceTime = 0;
    for (int turn = 0; turn < 2; ++turn) {
      Repository(task.Location);
      bench::SettleDisk();
      if ((turn + round) % 2 == 0) {
        const WindowRun run = RunInWindow(window, task);
        Require(run.seconds > 0, "the window run did not reach \"Close\"");
        windowTime = run.seconds;
        stalls.push_back(run.stallSeconds);
        everyMemoComplete = everyMemoComplete && run.memoComplete;
        windowLines = run.lines;
        std::printf("round %d: window %.2f s, %ld lines in the memo, memo complete: %s, longest stall %.0f ms\n",
                    round + 1, run.seconds, run.lines, run.memoComplete ? "yes" : "NO", run.stallSeconds * 1e3);
      } else {
        long lines = 0;
        referenceTime = bench::Seconds([&] {
          app::PerformBackup(task, true, [&](const std::string&, bool, bool newLine) {
            lines += newLine;
            return true;
          });
        });
        referenceLines = lines;
        std::printf("round %d: counting callback %.2f s, %ld lines\n", round + 1, referenceTime, lines);
      }
      std::fflush(stdout);
      Require(std::distance(fs::directory_iterator(task.Location), fs::directory_iterator()) == 2,
              "the backup run failed: the repository does not hold one backup and its log");
    }
    windowTimes.push_back(windowTime);
    referenceTimes.push_back(referenceTime);
    ratios.push_back((windowTime - 0.3) / referenceTime);
  }

  const bench::Figures ours = bench::Summarize(windowTimes), reference = bench::Summarize(referenceTimes),
                       ratio = bench::Summarize(ratios), stall = bench::Summarize(stalls);
  std::printf("\n%d rounds, %d small tables, %.0f MB; times in seconds\n", rounds, tables,
              static_cast<double>(fs::file_size(database)) / 1e6);
  std::printf("window until \"Close\"  min %.2f median %.2f | counting callback min %.2f median %.2f\n", ours.min,
              ours.median, reference.min, reference.median);
  std::printf("(window - 0.3 s) / reference per round: min %.3f median %.3f max %.3f   goal <= 1.05\n", ratio.min,
              ratio.median, *std::max_element(ratios.begin(), ratios.end()));
  std::printf("longest stall of the window's thread: min %.0f ms median %.0f ms max %.0f ms   goal <= 100 ms\n",
              stall.min * 1e3, stall.median * 1e3, *std::max_element(stalls.begin(), stalls.end()) * 1e3);
  std::printf("memo holds every line in every round: %s (memo %ld lines, counting callback %ld lines)\n",
              everyMemoComplete ? "yes" : "NO", windowLines, referenceLines);

  bench::DropDatabase(folder, database);
  fs::remove_all(folder);
  return 0;
}
