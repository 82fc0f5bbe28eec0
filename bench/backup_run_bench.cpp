// Backup runs of a database through the local database server beside the
// same work done with the server's own tool and pigz, each pair measured in
// turns in the same round so that both sides see the same load:
//   - a verbose run (as from the window) beside fbsvcmgr backing up verbosely,
//     its output read line by line;
// and, as a scheduled job runs them (not verbose, no log callback):
//   - a compressed run beside fbsvcmgr backup, then pigz on every usable core,
//     then deleting the backup;
//   - a run with test restore beside fbsvcmgr backup, then restore at the
//     database's page size, then deleting the restored database;
//   - a compressed run with test restore beside all of that.
// Prints the minimum and median of each time and of each round's ratio.
//
// Needs the server of scripts/firebird (SYSDBA / masterkey).
//   backup_run_bench [database file | MB of a new one, default 200] [rounds, default 5]
//                    [folder, default the temp folder]
// A database that it is given it leaves as it is; one that it creates it drops.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/app_globals.h"
#include "app/runs/backup_run.h"
#include "bench/bench_tools.h"
#include "bench/sample_database.h"
#include "bench/sample_task.h"
#include "platform/processor_count.h"

namespace {

namespace fs = std::filesystem;

// A fresh repository the server may write into.
std::string Repository(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name;
  fs::remove_all(path);
  fs::create_directory(path);
  ::chmod(path.c_str(), 0777);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a command and reads its output line by line, as the run reads the
// server's; stops the benchmark when the command fails.
void ReadEveryLine(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[4096];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
  }
  if (!pipe || ::pclose(pipe) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

struct Pair {
  std::string label;
  bool verbose;
  bool restoreTest;
  bool doArchive;
  std::string goal;
  std::vector<double> ours;
  std::vector<double> tool;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string source = argc > 1 ? argv[1] : "200";
  const bool given = fs::is_regular_file(source);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string folder = ((argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path()) / "backup-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  ::chmod(folder.c_str(), 0777);  // the server writes the database as its own user
  const std::string database = given ? source : folder + "/bench.fdb";
  const std::string cores = std::to_string(platform::UsableProcessorCount());
  app::IniFileName = folder + "/bench.ini";

  if (!given) {
    const int megabytes = std::max(1, std::atoi(source.c_str()));
    std::printf("Creating a database of %d MB...\n", megabytes);
    std::fflush(stdout);
    bench::CreateSampleDatabase(folder, database, megabytes);
  }
  std::printf("Database: %.0f MB, %s usable cores\n",
              static_cast<double>(fs::file_size(database)) / 1e6, cores.c_str());

  app::TBackupTaskSettings task = bench::SampleTask("backup bench", database);

  std::vector<Pair> pairs = {
      {"verbose run | fbsvcmgr verbose backup", true, false, false, "-", {}, {}},
      {"compressed run | fbsvcmgr backup + pigz -p" + cores, false, false, true, "<= 1.0", {}, {}},
      {"test-restored run | fbsvcmgr backup + restore + delete", false, true, false, "<= 1.05", {}, {}},
      {"compressed test-restored run | all of it", false, true, true, "-", {}, {}},
  };

  const std::string backup = "bench.gbk";
  for (int round = 0; round < rounds; ++round) {
    for (Pair& pair : pairs) {
      std::printf("round %d: %s\n", round + 1, pair.label.c_str());
      std::fflush(stdout);
      for (int turn = 0; turn < 2; ++turn) {
        bench::SettleDisk();
        if ((turn + round) % 2 == 0) {
          task.Location = Repository(folder, "run");
          task.RestoreTest = pair.restoreTest;
          task.DoArchive = pair.doArchive;
          const app::TLogEvent on_log = [](const std::string&, bool, bool) { return true; };
          pair.ours.push_back(
              bench::Seconds([&] { app::PerformBackup(task, pair.verbose, pair.verbose ? on_log : nullptr); }));
          const std::string log = ReadFile(task.Location + "/vardeck.log");
          if (std::distance(fs::directory_iterator(task.Location), fs::directory_iterator()) != 2 ||
              log.find("FAILED") != std::string::npos) {
            std::fprintf(stderr, "the backup run failed:\n%s\n", log.c_str());
            return 1;
          }
        } else {
          const std::string tool = Repository(folder, "tool");
          const std::string file = tool + "/" + backup;
          std::string command = bench::ServiceCommand("action_backup dbname '" + database + "' bkp_file '" + file + "'");
          if (pair.verbose) {
            pair.tool.push_back(bench::Seconds([&] { ReadEveryLine(command + " verbose"); }));
            continue;
          }
          if (pair.restoreTest)
            command += " && " + bench::ServiceCommand("action_restore bkp_file '" + file + "' dbname '" + tool +
                                                      "/restored.fdb'") +
                       " && rm '" + tool + "/restored.fdb'";
          if (pair.doArchive) command += " && pigz -z -6 -p " + cores + " '" + file + "'";
          pair.tool.push_back(bench::Seconds([&] { bench::Shell(command); }));
        }
      }
      fs::remove_all(folder + "/run");
      fs::remove_all(folder + "/tool");
      std::printf("  ours %.2f s, tool %.2f s\n", pair.ours.back(), pair.tool.back());
    }
  }

  std::printf("\n%d rounds, %s usable cores; times in seconds, ratios ours / tool per round\n", rounds, cores.c_str());
  for (const Pair& pair : pairs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < pair.ours.size(); ++i) ratios.push_back(pair.ours[i] / pair.tool[i]);
    const bench::Figures ours = bench::Summarize(pair.ours), tool = bench::Summarize(pair.tool),
                         ratio = bench::Summarize(ratios);
    std::printf("%s\n  ours min %.2f median %.2f | tool min %.2f median %.2f | ratio min %.2f median %.2f   goal %s\n",
                pair.label.c_str(), ours.min, ours.median, tool.min, tool.median, ratio.min, ratio.median,
                pair.goal.c_str());
  }

  if (!given) bench::DropDatabase(folder, database);
  fs::remove_all(folder);
  return 0;
}
