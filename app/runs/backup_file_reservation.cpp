#include "app/runs/backup_file_reservation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/backup_file_names.h"

namespace app {

namespace {

constexpr mode_t kWritableForTheServer = 0666;
constexpr mode_t kWrittenBackup = 0644;

}  // namespace

BackupFileReservation::BackupFileReservation(const std::string& location, const std::string& database,
                                             std::time_t moment) {
  FreshFile backup = CreateFreshFile(BackupFileName(location, database, ".gbk", moment), 0600,
                                     [](const std::string& candidate) {
                                       return NameExists(ChangeFileExt(candidate, ".fbkz")) ||
                                              NameExists(ChangeFileExt(candidate, ".restore_test"));
                                     });
  // Set after creation: the umask would narrow a mode given to open.
  if (::fchmod(backup.file.Get(), kWritableForTheServer) != 0) {
    const int reason = errno;
    ::unlink(backup.name.c_str());
    throw std::runtime_error("Cannot create file \"" + backup.name + "\". " + std::strerror(reason));
  }
  backup_file_ = std::move(backup.name);
  restore_test_file_ = ChangeFileExt(backup_file_, ".restore_test");
  compressed_file_ = ChangeFileExt(backup_file_, ".fbkz");
  file_ = std::move(backup.file);
}

void BackupFileReservation::BackupWritten() { ::fchmod(file_.Get(), kWrittenBackup); }

}  // namespace app
