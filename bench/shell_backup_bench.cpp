// "Backup this database" as the desktop starts it (vardeck /BACKUP <file>,
// log window and all) beside the scheduled form of the same work (vardeck
// <task> for a compressed task of the same database), each a fresh process
// of the built program, in turns in the same round. The verb's time runs
// from its launch to the end of its run, when the log window's button turns
// to "Close" (seen from outside as the compressed backup complete and its
// plain form gone); the task's from its launch to its exit. Also printed:
// how long the verb's window then takes to close after Enter.
//
// Needs the server of scripts/firebird (SYSDBA / masterkey) and
// an X display, for instance:
//   xvfb-run -a -s "-noreset" build/bench/shell_backup_bench [MB, default 200] [rounds, default 3] [folder]
// (-noreset: a desktop session's server never resets between its clients).
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/common/app_globals.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "bench/bench_tools.h"
#include "bench/sample_database.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Stop(const std::string& what) {
  std::fprintf(stderr, "failed: %s\n", what.c_str());
  std::exit(1);
}

pid_t Start(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) Stop("start " + arguments[0]);
  return child;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The backups in the folder: compressed ones, and whether a plain one is there.
int Compressed(const std::string& folder, bool& plain) {
  int count = 0;
  plain = false;
  for (const auto& entry : fs::directory_iterator(folder)) {
    count += entry.path().extension() == ".fbkz";
    plain = plain || entry.path().extension() == ".gbk";
  }
  return count;
}

void RemoveBackups(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".fbkz" || entry.path().filename() == "vardeck.log") fs::remove(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (!std::getenv("DISPLAY")) Stop("no DISPLAY: run it under xvfb-run -a -s \"-noreset\"");
  std::string folder = ((argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path()) / "shell-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  ::chmod(folder.c_str(), 0777);  // the server writes as its own user
  const std::string database = folder + "/bench.fdb";
  const std::string program = folder + "/program/vardeck";
  fs::create_directory(folder + "/program");
  fs::copy_file(VARDECK_PROGRAM, program);
  app::IniFileName = folder + "/program/vardeck.ini";
  app::WriteIniString("Bench", "Server", bench::kServer);
  app::WriteIniString("Bench", "User", bench::kUser);
  app::WriteIniString("Bench", "Pass", app::EncryptPassword(bench::kPassword));
  app::WriteIniString("Bench", "Location", folder + "/");
  app::WriteIniString("Bench", "DB", database);
  app::WriteIniBool("Bench", "DoArchive", true);

  std::printf("Creating a database of %d MB...\n", megabytes);
  std::fflush(stdout);
  bench::CreateSampleDatabase(folder, database, megabytes);
  std::printf("Database: %.0f MB; %u cores\n", static_cast<double>(fs::file_size(database)) / 1e6,
              std::thread::hardware_concurrency());

  std::vector<double> verb, task, ratios, closing;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      bench::SettleDisk();
      if ((turn + round) % 2 == 0) {
        const auto start = Clock::now();
        const pid_t child = Start({program, "/BACKUP", database});
        bool plain = true;
        while (Compressed(folder, plain) == 0 || plain) {
          if (::waitpid(child, nullptr, WNOHANG) == child) Stop("the verb ended before its backup was complete");
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        verb.push_back(Since(start));
        const auto shown = Clock::now();
        int status = -1;
        while (::waitpid(child, &status, WNOHANG) != child) {
          bench::Shell("xdotool key Return");
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          if (Since(shown) > 30) {
            ::kill(child, SIGKILL);
            Stop("the log window did not close");
          }
        }
        closing.push_back(Since(shown));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Stop("vardeck /BACKUP");
      } else {
        task.push_back(bench::RunProgram({program, "Bench"}).seconds);
        bool plain = true;
        if (Compressed(folder, plain) != 1 || plain) Stop("vardeck Bench made no compressed backup");
      }
      RemoveBackups(folder);
    }
    ratios.push_back(verb.back() / task.back());
    std::printf("round %d: /BACKUP %.2f s (closed %.2f s later), task %.2f s, ratio %.3f\n", round + 1, verb.back(),
                closing.back(), task.back(), ratios.back());
    std::fflush(stdout);
  }

  const bench::Figures v = bench::Summarize(verb), t = bench::Summarize(task), r = bench::Summarize(ratios),
                       c = bench::Summarize(closing);
  std::printf("\n%d rounds; seconds\n/BACKUP to Close  min %.2f median %.2f\nvardeck <task>    min %.2f median %.2f\n"
              "ratio             min %.3f median %.3f   goal <= 1.10\n"
              "Enter to exit     min %.2f median %.2f\n",
              rounds, v.min, v.median, t.min, t.median, r.min, r.median, c.min, c.median);

  bench::DropDatabase(folder, database);
  fs::remove_all(folder);
  return 0;
}
