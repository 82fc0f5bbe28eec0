#pragma once
// What the archive tests share: file contents, sample bytes, and the
// independent peers on the other side of the file form (Python's zlib module
// and pigz).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace archivetest {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

std::string RandomBytes(size_t count, uint32_t start);
// Text that compresses well but not to nothing, like the pages of a backup.
std::string CompressibleBytes(size_t count);

// Runs a Python program with Python's own zlib (sys and zlib imported) and
// the paths as its arguments; true when it exits with 0.
bool Python(const std::string& program, const std::vector<std::filesystem::path>& arguments);
// Inflates a file with Python's zlib, refusing anything after the stream.
bool PythonInflate(const std::filesystem::path& from, const std::filesystem::path& to);
// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command);

// The number of threads this process runs now.
size_t ThreadCount();
// The number of threads once it is `expected`, or after two seconds: a
// joined thread may stay listed for a moment while the system reaps it.
size_t ThreadCountSettledAt(size_t expected);

}  // namespace archivetest
