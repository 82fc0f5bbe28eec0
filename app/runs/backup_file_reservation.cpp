/*
 * Reserves one backup run's four file names by creating the empty pending backup file and carrying
 * it to its final name. The constructor makes the file and shares it with the server's account.
 * Replacement compares what the current name holds with the descriptor kept in file_.
 * BackupWritten limits the server to reading and renames the file to ".gbk" without replacing
 * anything, and Discard deletes it under whichever name it has. Two sweepers remove what killed
 * runs left in a repository: pending backups, and restore-test entries whose ".gbk" no live run
 * holds.
 */
#include "app/runs/backup_file_reservation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string_view>

#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/backup_file_names.h"
#include "app/runs/server_access.h"
#include "platform/file_identity.h"
#include "platform/pending_file.h"
#include "platform/rename_no_replace.h"
#include "platform/work_folder.h"

namespace app {

namespace {

// Octal 06 lets the server's account read and write while it writes the backup; 04, given by
// BackupWritten, leaves it only reading.
constexpr platform::AccessRights kServerWrites = 06;
constexpr platform::AccessRights kServerReads = 04;

// The extension of a backup while the server writes it: no backup carries
// it. It is shorter than ".restore_test", a name that is looked up before
// it is created: a name too long for the file system is reported as one of
// the names the run keeps or makes.
constexpr const char* kPendingExtension = ".backing-up";

// A regular expression that matches the text as it is.
std::string Literal(const std::string& text) {
  // Compiled once; "$&" puts the whole match back after a backslash, so "A+B" becomes "A\+B" and a
  // database name cannot widen the pattern.
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// True when a live run holds the backup file at path (see the reservation).
bool HeldByALiveRun(const std::string& path) {
  // O_NOFOLLOW keeps a planted link from being followed, and O_NONBLOCK keeps a FIFO in its place
  // from stalling the sweep.
  const platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A missing backup means nobody holds it; any other failure to open counts as held, so the entry
  // is left alone.
  if (!file.Valid()) return errno != ENOENT;
  // The non-blocking shared lock fails while another descriptor holds an exclusive one; a lock it
  // does take goes when the descriptor closes at return.
  return ::flock(file.Get(), LOCK_SH | LOCK_NB) != 0;
}

}  // namespace

BackupFileReservation::BackupFileReservation(int folder, const std::string& location, const std::string& database,
                                             std::time_t moment) {
  // A candidate stem is rejected when its backup, compressed or restore-test name is taken, so
  // that all four names are free together.
  FreshFile pending = CreateFreshFile(
      BackupFileName(location, database, kPendingExtension, moment), 0600,
      [](const std::string& candidate) {
        return NameTaken(ChangeFileExt(candidate, ".gbk")) || NameTaken(ChangeFileExt(candidate, ".fbkz")) ||
               NameTaken(ChangeFileExt(candidate, ".restore_test"));
      },
      folder);
  // Only the extension changes, so a numbered stem such as "..._SALES~1" carries over.
  backup_file_ = ChangeFileExt(pending.name, ".gbk");
  try {
    access_problem_ = ShareWithServer(pending.file, backup_file_, BackupFileMode(), kServerWrites);
  } catch (...) {
    ::unlinkat(folder, std::filesystem::path(pending.name).filename().c_str(), 0);
    throw;
  }
  // The members are set only once sharing has succeeded.
  pending_file_ = std::move(pending.name);
  restore_test_folder_ = ChangeFileExt(backup_file_, ".restore_test");
  compressed_file_ = ChangeFileExt(backup_file_, ".fbkz");
  file_ = std::move(pending.file);
}

std::string BackupFileReservation::Replacement() const {
  const std::string head = "The backup file \"" + backup_file_ + "\" ";
  const std::string tail = " while the database server wrote it.";
  // Unknown falls through, and the message reports errno as the check left it.
  switch (platform::WhatNameHolds(Current(), file_)) {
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
  if (!platform::RenameNoReplace(pending_file_, backup_file_)) {
    // Saved at once, because building the message allocates and may change errno.
    const int reason = errno;
    throw std::runtime_error("Cannot create file \"" + backup_file_ + "\". " + std::strerror(reason));
  }
  // From here Current() gives the final name, so Replacement and Discard act on the ".gbk" file.
  named_ = true;
}

std::string BackupFileReservation::Discard() {
  std::string error;
  // The server may have removed its partial file itself.
  if (::unlink(Current().c_str()) != 0 && errno != ENOENT) error = std::strerror(errno);
  // Dropping the descriptor lets the system free the unlinked file's space, which an open
  // descriptor would keep.
  file_ = platform::FileDescriptor();
  return error;
}

void RemoveAbandonedBackups(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  // A folder that cannot be opened has nothing to sweep.
  if (!entries) return;
  const std::string prefix = WithTrailingSeparator(folder);
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name = entry->d_name;
    // "24.01.15_0230_SALES.backing-up" loses its 11-character extension, and the remaining
    // "24.01.15_0230_SALES" passes the stem check.
    if (name.ends_with(kPendingExtension) &&
        IsBackupFileStem(name.substr(0, name.size() - std::strlen(kPendingExtension))))
      platform::RemoveWhenAbandoned(prefix + entry->d_name);
  }
}

void RemoveAbandonedRestoreTests(const std::string& folder, const std::string& database) {
  // Without the server's account, no regular file is taken as a restored database.
  const std::optional<ServerAccountIds> server = ServerAccount();
  // For "/data/SALES.FDB" this matches "24.01.15_0230_SALES.restore_test" and
  // "..._SALES~2.restore_test", but no other database's entries.
  const std::regex name(R"([0-9]{2}\.[0-9]{2}\.[0-9]{2}_[0-9]{4}_)" +
                        Literal(ChangeFileExt(DatabaseFilePart(database), "")) + R"((~[0-9]+)?\.restore_test)");
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries) return;
  const std::string prefix = WithTrailingSeparator(folder);
  while (const dirent* entry = ::readdir(entries.get())) {
    if (!std::regex_match(entry->d_name, name)) continue;
    const std::string path = prefix + entry->d_name;
    struct stat info {};
    // lstat shows a link as a link, which is neither a directory nor a regular file and so is
    // skipped.
    if (::lstat(path.c_str(), &info) != 0) continue;
    const bool work_folder = S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    const bool database = S_ISREG(info.st_mode) && server && info.st_uid == server->uid;
    // An entry is kept unless it is one of the two kinds, and kept also while a live run holds the
    // ".gbk" of the same stem.
    if ((!work_folder && !database) || HeldByALiveRun(ChangeFileExt(path, ".gbk"))) continue;
    if (work_folder)
      platform::RemoveFolderTree(path);
    else
      ::unlink(path.c_str());
  }
}

}  // namespace app
