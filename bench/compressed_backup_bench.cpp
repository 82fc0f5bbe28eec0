// Throughput of CompressBackupFile and DecompressBackupFile beside a plain
// copy of the same file through the same buffer size, measured in one run,
// with the process's peak memory.
//
//   compressed_backup_bench [MiB, default 256] [folder, default the temp folder]
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/compressed_backup.h"
#include "app/file_stream.h"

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

void PlainCopy(const std::string& from, const std::string& to) {
  app::FileStream source = app::FileStream::OpenRead(from);
  app::FileStream target = app::FileStream::Create(to, source);
  std::vector<char> buffer(65535);
  while (const size_t got = source.Read(buffer.data(), buffer.size())) target.WriteBuffer(buffer.data(), got);
  target.Close();
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 256;
  std::string folder = ((argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) / "vardeck-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string sample = folder + "/sample.gbk";
  WriteSample(sample, mebibytes);
  PlainCopy(sample, folder + "/warm.copy");

  std::string compressed = sample;
  std::string restored;
  const double copy = Seconds([&] { PlainCopy(sample, folder + "/plain.copy"); });
  const double compress = Seconds([&] { app::CompressBackupFile(compressed, nullptr); });
  restored = compressed;
  const double decompress = Seconds([&] { app::DecompressBackupFile(restored, nullptr); });

  const double size = static_cast<double>(fs::file_size(sample)) / (1024 * 1024);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("file %.0f MiB, compressed to %.1f%%\n", size, 100.0 * fs::file_size(compressed) / fs::file_size(sample));
  std::printf("plain copy   %8.1f MiB/s\n", size / copy);
  std::printf("compress     %8.1f MiB/s  (%.1f x the copy's time)\n", size / compress, compress / copy);
  std::printf("decompress   %8.1f MiB/s  (%.1f x the copy's time)\n", size / decompress, decompress / copy);
  std::printf("peak memory  %8ld KiB\n", usage.ru_maxrss);
  std::printf("round trip   %s\n", fs::file_size(restored) == fs::file_size(sample) ? "same size" : "SIZE DIFFERS");
  fs::remove_all(folder);
  return 0;
}
