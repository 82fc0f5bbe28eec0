// CompressBackupFile and DecompressBackupFile beside pigz at the same level,
// on a real backup of the local database server, each side writing its file
// into the same folder. One round measures, in turns, our compression, pigz
// on every usable core and pigz on one thread, then the same for
// decompression; the figures are the minimum and the median over the rounds
// of each time and of each round's ratio, with the compressed sizes and each
// side's peak memory.
//
//   compressed_backup_bench [backup file | MB of a database to back up, default 1024] [rounds, default 5]
//                           [folder, default the temp folder]
//
// Without a backup file it needs the server of scripts/firebird.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/archive/compressed_backup.h"
#include "bench/bench_tools.h"
#include "bench/sample_database.h"
#include "platform/processor_count.h"

namespace {

namespace fs = std::filesystem;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The sample backup: the given file linked (or copied) in, or a new backup of
// a database of the given size.
void MakeSample(const std::string& source, const std::string& folder, const std::string& sample) {
  if (fs::is_regular_file(source)) {
    std::error_code linkError;
    fs::create_hard_link(source, sample, linkError);
    if (linkError) fs::copy_file(source, sample);
    return;
  }
  const int megabytes = std::max(1, std::atoi(source.c_str()));
  const std::string database = folder + "/sample.fdb";
  std::printf("Creating a database of %d MB and backing it up...\n", megabytes);
  std::fflush(stdout);
  bench::CreateSampleDatabase(folder, database, megabytes);
  bench::Shell(bench::ServiceCommand("action_backup dbname '" + database + "' bkp_file '" + sample + "'"));
  bench::DropDatabase(folder, database);
}

struct Side {
  explicit Side(std::string label) : name(std::move(label)) {}
  std::string name;
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;
  long peakKiB = 0;
};

void Record(Side& side, const bench::Measure& measure) {
  side.seconds.push_back(measure.seconds);
  side.cpuSeconds.push_back(measure.cpuSeconds);
  side.peakKiB = std::max(side.peakKiB, measure.peakKiB);
}

void PrintTimes(const Side& side) {
  const bench::Figures figures = bench::Summarize(side.seconds);
  const bench::Figures cpu = bench::Summarize(side.cpuSeconds);
  std::printf("  %-14s min %6.2f s  median %6.2f s  (processor time median %6.2f s)  peak memory %6ld KiB\n",
              side.name.c_str(), figures.min, figures.median, cpu.median, side.peakKiB);
}

// Each round's ratio of a to b.
void PrintRatio(const char* label, const Side& a, const Side& b, const char* goal) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.seconds.size(); ++i) ratios.push_back(a.seconds[i] / b.seconds[i]);
  const bench::Figures figures = bench::Summarize(ratios);
  std::printf("  %-40s min %5.2f  median %5.2f   goal %s\n", label, figures.min, figures.median, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string source = argc > 1 ? argv[1] : "1024";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string folder = ((argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path()) / "vardeck-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  ::chmod(folder.c_str(), 0777);  // the server writes the backup as its own user
  const std::string sample = folder + "/sample.gbk";
  const std::string ours = folder + "/sample.fbkz";
  const std::string oursOut = folder + "/sample.fbk";
  MakeSample(source, folder, sample);

  const std::string cores = std::to_string(platform::UsableProcessorCount());
  const std::string loadBefore = LoadAverage();
  Side compress("ours"), pigzCores("pigz -p" + cores), pigzOne("pigz -p1");
  Side decompress("ours"), pigzDecompress("pigz -d"), pigzDecompressOne("pigz -d -p1");

  for (int round = 0; round < rounds; ++round) {
    std::printf("round %d of %d...\n", round + 1, rounds);
    std::fflush(stdout);
    // Turns change places from round to round, so no side always goes first.
    for (int turn = 0; turn < 3; ++turn) {
      bench::SettleDisk();
      switch ((turn + round) % 3) {
        case 0:
          fs::remove(ours);
          Record(compress, bench::RunForked([&] {
                   std::string name = sample;
                   app::CompressBackupFile(name, nullptr);
                 }));
          break;
        case 1:
          Record(pigzCores, bench::RunProgram({"pigz", "-z", "-6", "-p", cores, "-c", sample}, folder + "/pigz.zz"));
          break;
        case 2:
          Record(pigzOne, bench::RunProgram({"pigz", "-z", "-6", "-p", "1", "-c", sample}, folder + "/pigz1.zz"));
          break;
      }
    }
    for (int turn = 0; turn < 3; ++turn) {
      bench::SettleDisk();
      switch ((turn + round) % 3) {
        case 0:
          fs::remove(oursOut);
          Record(decompress, bench::RunForked([&] {
                   std::string name = ours;
                   app::DecompressBackupFile(name, nullptr);
                 }));
          break;
        case 1:
          fs::remove(folder + "/pigz.out");
          Record(pigzDecompress, bench::RunProgram({"pigz", "-d", "-z", "-c", ours}, folder + "/pigz.out"));
          break;
        case 2:
          fs::remove(folder + "/pigz1.out");
          Record(pigzDecompressOne,
                 bench::RunProgram({"pigz", "-d", "-z", "-p", "1", "-c", ours}, folder + "/pigz1.out"));
          break;
      }
    }
  }

  bench::Shell("cmp -s '" + sample + "' '" + oursOut + "'");
  bench::Shell("cmp -s '" + sample + "' '" + folder + "/pigz.out'");
  bench::Shell("cmp -s '" + sample + "' '" + folder + "/pigz1.out'");

  const double size = static_cast<double>(fs::file_size(sample));
  const double oursSize = static_cast<double>(fs::file_size(ours));
  const double pigzSize = static_cast<double>(fs::file_size(folder + "/pigz.zz"));
  const double pigzOneSize = static_cast<double>(fs::file_size(folder + "/pigz1.zz"));
  std::printf("\nbackup %.0f MiB, %s usable cores, load average before %s, after %s, %d rounds\n",
              size / (1024 * 1024), cores.c_str(), loadBefore.c_str(), LoadAverage().c_str(), rounds);
  std::printf("our stream inflates to the backup with ours and with pigz\n");
  std::printf("compressed size: ours %.0f bytes (%.2f%%), pigz -6 %.0f (%.2f%%), pigz -6 -p1 %.0f; ours vs pigz %+.3f%%"
              "   goal within 1%%\n",
              oursSize, 100 * oursSize / size, pigzSize, 100 * pigzSize / size, pigzOneSize,
              100 * (oursSize - pigzSize) / pigzSize);
  std::printf("compression (each writing a file in %s):\n", folder.c_str());
  PrintTimes(compress);
  PrintTimes(pigzCores);
  PrintTimes(pigzOne);
  PrintRatio(("ours / pigz -p" + cores).c_str(), compress, pigzCores, "<= 1.15");
  PrintRatio("pigz -p1 / ours (times faster)", pigzOne, compress, ">= 5 on 8 cores");
  std::printf("  ours peak memory %.1f MiB   goal < 32 MiB\n", compress.peakKiB / 1024.0);
  std::printf("decompression (each writing a file):\n");
  PrintTimes(decompress);
  PrintTimes(pigzDecompress);
  PrintTimes(pigzDecompressOne);
  PrintRatio("ours / pigz -d", decompress, pigzDecompress, "<= 0.9");
  fs::remove_all(folder);
  return 0;
}
