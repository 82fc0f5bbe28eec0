// Abort of a backup beside the rest of the same backup. Each round runs a
// verbose backup of the database (as the log window does) twice, in turns:
//   - aborted: the callback answers "abort" at the server's line that starts
//     writing the table's data (the click), and the time runs from that
//     click to "Backup aborted by user!";
//   - whole: the same backup without an abort, timed from the same line to
//     "Backup complete", the rest that the abort spares.
// Prints the minimum and median of both times and of each round's ratio
// (aborted / whole); goal: the abort ends within a few seconds, a small part
// of the rest of the backup.
//
// Needs the server of scripts/firebird (127.0.0.1, SYSDBA / masterkey).
//   abort_bench [database file | MB of a new one, default 400] [rounds, default 3]
//               [folder, default the temp folder]
// A database that it is given it leaves as it is; one that it creates it drops.
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runs/backup_run.h"
#include "bench/bench_tools.h"
#include "bench/sample_database.h"
#include "bench/sample_task.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kDataLine[] = "writing data for table";

std::string Repository(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  fs::remove_all(path);
  fs::create_directory(path);
  ::chmod(path.c_str(), 0777);
  return path;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// One verbose backup run; `abort` answers "abort" at the data line. Returns
// the seconds from the data line to the run's last line.
double TimedRun(const app::TBackupTaskSettings& task, bool abort) {
  Clock::time_point data_line{};
  Clock::time_point last_line{};
  app::PerformBackup(task, true, [&](const std::string& text, bool, bool) {
    last_line = Clock::now();
    if (data_line == Clock::time_point{} && text.find(kDataLine) != std::string::npos) data_line = last_line;
    return !(abort && data_line != Clock::time_point{});
  });
  if (data_line == Clock::time_point{}) {
    std::fprintf(stderr, "abort_bench: the server never started writing data\n");
    std::exit(1);
  }
  return SecondsBetween(data_line, last_line);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string given = argc > 1 ? argv[1] : "400";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string folder = argc > 3 ? argv[3] : fs::temp_directory_path().string();
  const bool create = given.find_first_not_of("0123456789") == std::string::npos;
  const std::string database = create ? Repository(folder, "abort_bench") + "/sample.fdb" : given;
  if (create) bench::CreateSampleDatabase(folder + "/abort_bench", database, std::stoi(given));

  std::vector<double> aborted, whole, ratios;
  for (int round = 0; round < rounds; ++round) {
    app::TBackupTaskSettings task = bench::SampleTask("abort bench", database);
    task.Location = Repository(folder, "abort_bench_runs");
    bench::SettleDisk();
    aborted.push_back(TimedRun(task, true));
    task.Location = Repository(folder, "abort_bench_runs");
    bench::SettleDisk();
    whole.push_back(TimedRun(task, false));
    ratios.push_back(aborted.back() / whole.back());
    std::printf("round %d: abort %.3f s, rest of the backup %.3f s, ratio %.3f\n", round + 1, aborted.back(),
                whole.back(), ratios.back());
  }
  const bench::Figures a = bench::Summarize(aborted), w = bench::Summarize(whole), r = bench::Summarize(ratios);
  std::printf("click to \"Backup aborted by user!\": min %.3f s, median %.3f s\n", a.min, a.median);
  std::printf("the same line to \"Backup complete\": min %.3f s, median %.3f s\n", w.min, w.median);
  std::printf("ratio abort / rest: min %.3f, median %.3f\n", r.min, r.median);

  fs::remove_all(folder + "/abort_bench_runs");
  if (create) {
    bench::DropDatabase(folder + "/abort_bench", database);
    fs::remove_all(folder + "/abort_bench");
  }
  return 0;
}
