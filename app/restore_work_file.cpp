/*
 * Decompresses a compressed backup into a new work file. Only names ending in ".fbkz" or ".zlib"
 * (in any case) are accepted, and the output name changes or drops that extension. CreateNewFile
 * claims a name that did not exist before, so no existing file is overwritten. The data is then
 * copied through zlib in chunks of 65535 bytes.
 */
#include "app/restore_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/backup_file_names.h"
#include "app/file_stream.h"
#include "app/zlib_streams.h"

namespace app {

namespace {

constexpr size_t kCopyBufferSize = 65535;
constexpr int kMaxNameAttempts = 10000;

std::string::size_type ExtensionStart(const std::string& name) {
  // Searching for the last '.' or '/' keeps a dot inside a folder name from counting: in
  // "a.d/file" the last match is '/', so there is no extension.
  std::string::size_type dot = name.find_last_of("./");
  return dot != std::string::npos && name[dot] == '.' ? dot : std::string::npos;
}

std::string LowerCaseExtension(const std::string& name) {
  std::string::size_type start = ExtensionStart(name);
  std::string extension = start == std::string::npos ? std::string() : name.substr(start);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The name with "~n" put before its extension.
std::string NumberedName(const std::string& name, int n) {
  std::string::size_type start = ExtensionStart(name);
  if (start == std::string::npos) return name + "~" + std::to_string(n);
  return name.substr(0, start) + "~" + std::to_string(n) + name.substr(start);
}

// Creates a file that did not exist, under the name or a numbered form of it;
// returns the name taken.
std::string CreateNewFile(const std::string& name) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    // For example, when "backup.fbk" exists, the next candidates are "backup~1.fbk",
    // "backup~2.fbk" and so on.
    std::string candidate = attempt == 0 ? name : NumberedName(name, attempt);
    // O_EXCL makes the open fail with EEXIST when the name exists, so checking and creating happen
    // in one step. The empty file is closed here and written later through FileStream::Create.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST)
      throw EStreamError("Cannot create file \"" + candidate + "\". " + std::strerror(errno));
  }
  throw EStreamError("Cannot create file \"" + name + "\". " + std::strerror(EEXIST));
}

}  // namespace

bool IsCompressedBackupName(const std::string& FileName) {
  std::string extension = LowerCaseExtension(FileName);
  return extension == ".fbkz" || extension == ".zlib";
}

std::string DecompressedBackupName(const std::string& FileName) {
  // ".fbkz" maps to ".fbk", while ".zlib" gets an empty extension.
  return ChangeFileExt(FileName, LowerCaseExtension(FileName) == ".fbkz" ? ".fbk" : "");
}

void DecompressToNewFile(const std::string& FileName, std::string& WorkFile,
                         std::unique_ptr<TStreamProgressAdapter> Adapter) {
  if (!IsCompressedBackupName(FileName)) throw std::runtime_error("Invalid compressed source file!");
  FileStream source = FileStream::OpenRead(FileName);
  if (Adapter) Adapter->Attach(source);
  ZlibDecompressor decompressor(source, [&Adapter] {
    if (Adapter) Adapter->DoProgress();
  });
  WorkFile = CreateNewFile(DecompressedBackupName(FileName));
  FileStream output = FileStream::Create(WorkFile, source);
  std::vector<char> buffer(kCopyBufferSize);
  for (;;) {
    size_t got = decompressor.Read(buffer.data(), buffer.size());
    output.WriteBuffer(buffer.data(), got);
    // A read shorter than the buffer is taken as the end of the decompressed data, after whatever
    // it returned has been written.
    if (got < buffer.size()) break;
  }
  output.Close();
}

}  // namespace app
