#include "app/runs/backup_log_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/runs/backup_file_names.h"
#include "platform/file_descriptor.h"

namespace app {

namespace {

void CreateFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    throw std::runtime_error("Cannot create folder \"" + folder.string() + "\". " + error.message());
}

}  // namespace

std::string BackupLogPath(const std::string& location) {
  return WithTrailingSeparator(location) + "vardeck.log";
}

void AppendToBackupLog(const std::string& path, const std::string& text) {
  CreateFolderOf(path);
  platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file.Valid()) throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
  if (!file.WriteAll(text) || !file.Close())
    throw std::runtime_error("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

}  // namespace app
