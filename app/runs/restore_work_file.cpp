#include "app/runs/restore_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/archive/compressed_backup.h"
#include "app/archive/file_stream.h"
#include "app/common/file_name_parts.h"

namespace app {

namespace {

constexpr int kMaxNameAttempts = 10000;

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
    std::string candidate = attempt == 0 ? name : NumberedName(name, attempt);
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

void DecompressToNewFile(const std::string& FileName, std::string& WorkFile,
                         std::unique_ptr<TStreamProgressAdapter> Adapter) {
  if (!IsCompressedBackupName(FileName)) throw std::runtime_error("Invalid compressed source file!");
  FileStream source = FileStream::OpenRead(FileName);
  WorkFile = CreateNewFile(DecompressedBackupName(FileName));
  DecompressBackupStream(source, WorkFile, std::move(Adapter));
}

}  // namespace app
