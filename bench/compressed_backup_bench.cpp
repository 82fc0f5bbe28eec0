// Throughput of CompressBackupFile and DecompressBackupFile beside pigz at the
// same level on one thread, measured in one run on the same file, with the
// peak memory of both.
//
//   compressed_backup_bench [MiB, default 1024] [folder, default the temp folder]
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "app/archive/compressed_backup.h"

namespace {

namespace fs = std::filesystem;

// Pages of a backup: half text that compresses well, half random bytes.
void WriteSample(const std::string& path, size_t mebibytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 engine(1);
  std::string page;
  for (size_t written = 0; written < mebibytes * 1024 * 1024; written += page.size()) {
    page.clear();
    while (page.size() < 4096) page += "row " + std::to_string(engine() % 100000) + " customer name and address\n";
    page.resize(4096);
    for (int i = 0; i < 4096; ++i) page.push_back(static_cast<char>(engine() & 0xFF));
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
  }
}

// Runs a shell command; the benchmark stops when it fails.
void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 1024;
  std::string folder = ((argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) / "vardeck-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string sample = folder + "/sample.gbk";
  const std::string reference = folder + "/reference.zz";
  WriteSample(sample, mebibytes);

  // The reference: pigz writing the same zlib format at the same level on one thread.
  const double pigzCompress = Seconds([&] { Run("pigz -z -6 -p1 -c '" + sample + "' > '" + reference + "'"); });
  const double pigzDecompress = Seconds([&] { Run("pigz -d -z -p1 -c '" + reference + "' > /dev/null"); });

  std::string compressed = sample;
  const double compress = Seconds([&] { app::CompressBackupFile(compressed, nullptr); });
  std::string restored = compressed;
  const double decompress = Seconds([&] { app::DecompressBackupFile(restored, nullptr); });

  const double size = static_cast<double>(fs::file_size(sample)) / (1024 * 1024);
  struct rusage self {}, children {};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  std::printf("file %.0f MiB, compressed to %.1f%% (pigz: %.1f%%)\n", size,
              100.0 * fs::file_size(compressed) / fs::file_size(sample),
              100.0 * fs::file_size(reference) / fs::file_size(sample));
  std::printf("compress     %8.1f MiB/s  pigz %8.1f MiB/s  ratio %.2f\n", size / compress, size / pigzCompress,
              compress / pigzCompress);
  std::printf("decompress   %8.1f MiB/s  pigz %8.1f MiB/s  ratio %.2f\n", size / decompress, size / pigzDecompress,
              decompress / pigzDecompress);
  std::printf("peak memory  %8ld KiB (pigz %ld KiB)\n", self.ru_maxrss, children.ru_maxrss);
  std::printf("round trip   %s\n", fs::file_size(restored) == fs::file_size(sample) ? "same size" : "SIZE DIFFERS");
  fs::remove_all(folder);
  return 0;
}
