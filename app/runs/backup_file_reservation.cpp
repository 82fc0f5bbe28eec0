#include "app/runs/backup_file_reservation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>

#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/backup_file_names.h"
#include "app/runs/server_access.h"
#include "platform/file_identity.h"
#include "platform/work_folder.h"

namespace app {

namespace {

constexpr platform::AccessRights kServerWrites = 06;
constexpr platform::AccessRights kServerReads = 04;

// A regular expression that matches the text as it is.
std::string Literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// True when a live run holds the backup file at path (see the reservation).
bool HeldByALiveRun(const std::string& path) {
  const platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return errno != ENOENT;
  return ::flock(file.Get(), LOCK_SH | LOCK_NB) != 0;
}

}  // namespace

BackupFileReservation::BackupFileReservation(int folder, const std::string& location, const std::string& database,
                                             std::time_t moment) {
  FreshFile backup = CreateFreshFile(
      BackupFileName(location, database, ".gbk", moment), 0600,
      [](const std::string& candidate) {
        return NameExists(ChangeFileExt(candidate, ".fbkz")) || NameExists(ChangeFileExt(candidate, ".restore_test"));
      },
      folder);
  if (::flock(backup.file.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    ::unlink(backup.name.c_str());
    throw std::runtime_error("Cannot create file \"" + backup.name + "\". " + std::strerror(reason));
  }
  access_problem_ = ShareWithServer(backup.file, backup.name, BackupFileMode(), kServerWrites);
  backup_file_ = std::move(backup.name);
  restore_test_folder_ = ChangeFileExt(backup_file_, ".restore_test");
  compressed_file_ = ChangeFileExt(backup_file_, ".fbkz");
  file_ = std::move(backup.file);
}

std::string BackupFileReservation::Replacement() const {
  const std::string head = "The backup file \"" + backup_file_ + "\" ";
  const std::string tail = " while the database server wrote it.";
  switch (platform::WhatNameHolds(backup_file_, file_)) {
    case platform::NameHolds::TheFile:
      return {};
    case platform::NameHolds::Nothing:
      return head + "was removed" + tail;
    case platform::NameHolds::SymbolicLink:
      return head + "was replaced by a symbolic link" + tail;
    case platform::NameHolds::NotAFile:
      return head + "was replaced by something other than a file" + tail;
    case platform::NameHolds::AnotherFile:
      return head + "was replaced by another file" + tail;
    case platform::NameHolds::Unknown:
      break;
  }
  return head + "cannot be checked: " + std::strerror(errno);
}

void BackupFileReservation::BackupWritten() {
  ShareWithServer(file_, backup_file_, BackupFileMode(), kServerReads);
}

std::string BackupFileReservation::Discard() {
  std::string error;
  // The server may have removed its partial file itself.
  if (::unlink(backup_file_.c_str()) != 0 && errno != ENOENT) error = std::strerror(errno);
  file_ = platform::FileDescriptor();
  return error;
}

void RemoveAbandonedRestoreTests(const std::string& folder, const std::string& database) {
  const std::optional<ServerAccountIds> server = ServerAccount();
  const std::regex name(R"([0-9]{2}\.[0-9]{2}\.[0-9]{2}_[0-9]{4}_)" +
                        Literal(ChangeFileExt(DatabaseFilePart(database), "")) + R"((~[0-9]+)?\.restore_test)");
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries) return;
  const std::string prefix = WithTrailingSeparator(folder);
  while (const dirent* entry = ::readdir(entries.get())) {
    if (!std::regex_match(entry->d_name, name)) continue;
    const std::string path = prefix + entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    const bool work_folder = S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    const bool database = S_ISREG(info.st_mode) && server && info.st_uid == server->uid;
    if ((!work_folder && !database) || HeldByALiveRun(ChangeFileExt(path, ".gbk"))) continue;
    if (work_folder)
      platform::RemoveFolderTree(path);
    else
      ::unlink(path.c_str());
  }
}

}  // namespace app
