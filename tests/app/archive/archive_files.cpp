/*
 * Helpers for the archive tests. They read and write whole files in binary and list a folder's
 * entries in sorted order. They make repeatable sample bytes from seeded generators and run shell
 * commands and Python programs, reporting whether each exited with 0. They also count this
 * process's threads from its task entries under /proc. No helper keeps state between calls.
 */
#include "tests/app/archive/archive_files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace archivetest {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<size_t>(in.gcount()));
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorting removes the directory's own order, so tests can compare the list with ElementsAre.
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(size_t count, uint32_t start) {
  // The engine is seeded with start, so the same count and start give the same bytes on every run.
  std::mt19937 engine(start);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

std::string CompressibleBytes(size_t count) {
  std::string bytes;
  // A fixed seed of 7 makes the text the same on every call of the same count.
  std::mt19937 engine(7);
  while (bytes.size() < count) bytes += "row " + std::to_string(engine() % 100000) + " customer name and address\n";
  // The last row is cut so the result is exactly count bytes, even when count is 0.
  bytes.resize(count);
  return bytes;
}

bool Python(const std::string& program, const std::vector<fs::path>& arguments) {
  std::string command = "python3 -c \"import sys, zlib; " + program + "\"";
  // Each path goes in single quotes after the program, where Python sees it as sys.argv[1],
  // sys.argv[2] and so on.
  for (const auto& argument : arguments) command += " '" + argument.string() + "'";
  return Shell(command);
}

bool PythonInflate(const fs::path& from, const fs::path& to) {
  return Python(
      "d = zlib.decompressobj(); out = d.decompress(open(sys.argv[1], 'rb').read()); "
      "assert d.eof and not d.unused_data; open(sys.argv[2], 'wb').write(out)",
      {from, to});
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

size_t ThreadCount() {
  // Each entry of /proc/self/task is one thread of this process, so the number of entries is the
  // thread count.
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

size_t ThreadCountSettledAt(size_t expected) {
  // Polls every 5 ms until the count matches or two seconds pass, then returns a fresh count,
  // which callers compare with expected themselves.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
       ThreadCount() != expected && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ThreadCount();
}

}  // namespace archivetest
