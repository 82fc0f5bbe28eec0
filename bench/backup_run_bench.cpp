// A verbose backup run of a database of at least 200 MB through the local
// database server, beside the server's own tool (fbsvcmgr, verbose, its
// output read line by line) backing up the same database in the same run;
// prints each time and the ratio of the best times.
//
// Needs the server of scripts/firebird (127.0.0.1, SYSDBA / masterkey).
//   backup_run_bench [MB, default 200] [repetitions, default 3] [folder, default the temp folder]
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/common/app_globals.h"
#include "app/runs/backup_run.h"

namespace {

namespace fs = std::filesystem;

const char kServer[] = "127.0.0.1";
const char kUser[] = "SYSDBA";
const char kPassword[] = "masterkey";

// Runs an isql script; the benchmark stops when isql fails.
void RunIsql(const std::string& folder, const std::string& sql) {
  std::string script = folder + "/bench.sql";
  std::ofstream(script) << "SET BAIL ON;\n" << sql;
  std::string command = "isql-fb -q -i '" + script + "' >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "isql failed: %s\n", sql.c_str());
    std::exit(1);
  }
}

// Rows of about 1 KB that the server's record compression cannot shrink.
void CreateDatabase(const std::string& folder, const std::string& database, int megabytes) {
  const int rows = megabytes * 1024;
  RunIsql(folder, "CREATE DATABASE '" + std::string(kServer) + ":" + database + "' USER '" + kUser +
                      "' PASSWORD '" + kPassword + "' PAGE_SIZE 16384;\n"
                      "CREATE TABLE ROWS_OF_TEXT (ID INTEGER NOT NULL PRIMARY KEY, BODY VARCHAR(1000));\n"
                      "COMMIT;\nSET TERM ^;\n"
                      "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE s VARCHAR(1000); DECLARE k INTEGER;\n"
                      "BEGIN WHILE (i < " + std::to_string(rows) + ") DO BEGIN\n"
                      "  s = ''; k = 0;\n"
                      "  WHILE (k < 27) DO BEGIN s = s || UUID_TO_CHAR(GEN_UUID()); k = k + 1; END\n"
                      "  INSERT INTO ROWS_OF_TEXT VALUES (:i, :s); i = i + 1;\n"
                      "END END^\nSET TERM ;^\nCOMMIT;\n");
}

void DropDatabase(const std::string& folder, const std::string& database) {
  RunIsql(folder, "CONNECT '" + std::string(kServer) + ":" + database + "' USER '" + kUser + "' PASSWORD '" +
                      kPassword + "';\nDROP DATABASE;\n");
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh repository the server may write into.
std::string Repository(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name;
  fs::remove_all(path);
  fs::create_directory(path);
  ::chmod(path.c_str(), 0777);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string folder = ((argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path()) / "backup-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  ::chmod(folder.c_str(), 0777);  // the server writes the database as its own user
  const std::string database = folder + "/bench.fdb";
  app::IniFileName = folder + "/bench.ini";

  std::printf("Creating a database of %d MB...\n", megabytes);
  std::fflush(stdout);
  CreateDatabase(folder, database, megabytes);
  std::printf("Database: %.0f MB\n", static_cast<double>(fs::file_size(database)) / 1e6);

  app::TBackupTaskSettings task;
  task.TaskName = "backup bench " + std::to_string(::getpid());
  task.Server = kServer;
  task.User = kUser;
  task.Pass = kPassword;
  task.DB = database;

  double bestRun = 0, bestTool = 0;
  bool failed = false;
  for (int r = 0; r < repetitions; ++r) {
    task.Location = Repository(folder, "run");
    long runLines = 0;
    double run = Seconds([&] {
      app::PerformBackup(task, true, [&](const std::string&, bool, bool) {
        ++runLines;
        return true;
      });
    });

    if (std::distance(fs::directory_iterator(task.Location), fs::directory_iterator()) < 2) {
      std::fprintf(stderr, "the backup run failed\n");
      failed = true;
      break;
    }

    std::string tool = Repository(folder, "tool");
    long toolLines = 0;
    double toolSeconds = Seconds([&] {
      std::string command = "fbsvcmgr " + std::string(kServer) + ":service_mgr user " + kUser + " password " +
                            kPassword + " action_backup dbname '" + database + "' bkp_file '" + tool +
                            "/bench.gbk' verbose";
      FILE* pipe = ::popen(command.c_str(), "r");
      if (!pipe) return;
      char line[4096];
      while (std::fgets(line, sizeof line, pipe)) ++toolLines;
      if (::pclose(pipe) != 0) std::fprintf(stderr, "fbsvcmgr failed\n");
    });

    std::printf("  run %d: program %.2f s (%ld log lines), fbsvcmgr %.2f s (%ld lines)\n", r + 1, run, runLines,
                toolSeconds, toolLines);
    bestRun = r == 0 ? run : std::min(bestRun, run);
    bestTool = r == 0 ? toolSeconds : std::min(bestTool, toolSeconds);
  }
  if (!failed)
    std::printf("Best of %d: program %.2f s, fbsvcmgr %.2f s, ratio program / fbsvcmgr %.2f\n", repetitions,
                bestRun, bestTool, bestRun / bestTool);

  DropDatabase(folder, database);
  fs::remove_all(folder);
  return failed ? 1 : 0;
}
