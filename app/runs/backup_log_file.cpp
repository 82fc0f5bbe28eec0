#include "app/runs/backup_log_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/runs/backup_file_names.h"
#include "app/runs/repository_folder.h"
#include "platform/file_descriptor.h"
#include "platform/regular_file.h"

namespace app {

std::string BackupLogPath(const std::string& location) {
  return WithTrailingSeparator(location) + "vardeck.log";
}

void AppendToBackupLog(const std::string& path, const std::string& text) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty()) CreateRepositoryFolder(folder);
  std::string reason;
  platform::FileDescriptor file =
      platform::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0666, reason);
  if (!file.Valid()) throw std::runtime_error("Cannot open file \"" + path + "\". " + reason);
  if (!file.WriteAll(text) || !file.Close())
    throw std::runtime_error("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

}  // namespace app
