#include "app/runs/backup_log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/runs/backup_file_names.h"

namespace app {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now, so that a failing close is reported; returns its errno or 0.
  int Close() {
    int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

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
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.Get() < 0)
    throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(file.Get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("Stream write error");
    written += static_cast<std::size_t>(n);
  }
  if (file.Close() != 0) throw std::runtime_error("Stream write error");
}

}  // namespace app
