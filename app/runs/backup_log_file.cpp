/*
 * Opens a repository's backup log relative to its held folder, accepts it only as this user's own
 * single-link file, and then locks it under a name built from its device and inode, so every path
 * to the same file shares one lock. Append, Content and Close all work through that one
 * descriptor. Close closes the file before releasing the lock, and Fail turns errno into the
 * "Cannot <what> file" message.
 */
#include "app/runs/backup_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/runs/backup_file_names.h"
#include "platform/regular_file.h"
#include "platform/termination_signals.h"

namespace app {

namespace {

// Why an open file is not this user's own with a single name; empty when it is.
std::string NotOwnFileProblem(const platform::FileDescriptor& file) {
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return std::strerror(errno);
  if (info.st_uid != ::geteuid()) return "It belongs to another user";
  // A second link would be another name through which the file could be reached.
  if (info.st_nlink != 1) return "It has more than one link";
  return {};
}

// A wait as the messages say it: "10 minutes", "2 seconds".
std::string WaitText(std::chrono::milliseconds wait) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(wait);
  // 600000 ms gives "10 minutes"; 90000 ms is not whole minutes and gives "90 seconds"; parts of a
  // second are dropped.
  if (minutes.count() > 0 && minutes == wait)
    return std::to_string(minutes.count()) + (minutes.count() == 1 ? " minute" : " minutes");
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

std::string BackupLogPath(const std::string& location) {
  return WithTrailingSeparator(location) + "vardeck.log";
}

BackupLogFile::BackupLogFile(int folder, const std::string& path) : path_(path) {
  std::string reason;
  file_ = platform::OpenRegularFileAt(folder, std::filesystem::path(path).filename().string(),
                                      O_RDWR | O_APPEND | O_CREAT, 0644, reason);
  // Checked only after a successful open, so an open failure keeps its own reason.
  if (file_.Valid()) reason = NotOwnFileProblem(file_);
  if (!reason.empty()) throw std::runtime_error("Cannot open file \"" + path + "\". " + reason);
  struct stat info {};
  if (::fstat(file_.Get(), &info) != 0) Fail("read");
  // Device and inode name the file itself, so two paths to one log wait on the same lock.
  lock_ = std::make_unique<platform::NamedLock>(
      "backup log " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino), BackupLogWait);
  // A lock that could not be made at all lets the log be opened; only a wait that ran out or was
  // cut short raises.
  if (lock_->Owned() || !lock_->Problem().empty()) return;
  throw EBackupLogUnlocked(
      "Cannot lock file \"" + path + "\". " +
      (lock_->Interrupted() ? "A termination signal (" + platform::SignalName(platform::ReceivedTerminationSignal()) +
                                  ") ended the wait for its lock"
                            : "Another run held its lock for " + WaitText(BackupLogWait)));
}

void BackupLogFile::Append(const std::string& text) {
  // Checked before every append, because the previous run may have stopped mid-line.
  const bool new_line = EndsInLineBreak();
  if (!file_.WriteAll(new_line ? text : "\r\n" + text)) Fail("write");
}

std::string BackupLogFile::Content() const {
  std::string content;
  // Appends leave the offset at the end, so reading starts from byte 0; later appends still go to
  // the end because of O_APPEND.
  if (::lseek(file_.Get(), 0, SEEK_SET) != 0 || !file_.ReadToEnd(content)) Fail("read");
  return content;
}

void BackupLogFile::Close() {
  const bool closed = file_.Close();
  // Releasing the lock may change errno, so the close's error is saved and restored for Fail.
  const int reason = errno;
  lock_.reset();
  errno = reason;
  if (!closed) Fail("write");
}

bool BackupLogFile::EndsInLineBreak() const {
  struct stat info {};
  if (::fstat(file_.Get(), &info) != 0) Fail("read");
  // An empty log takes the text with no leading CR LF.
  if (info.st_size == 0) return true;
  char last = 0;
  if (file_.ReadFullAt(info.st_size - 1, &last, 1) != 1) Fail("read");
  // Only "\n" counts, so a log ending in a lone "\r" gets a full CR LF.
  return last == '\n';
}

void BackupLogFile::Fail(const char* what) const {
  throw std::runtime_error(std::string("Cannot ") + what + " file \"" + path_ + "\". " + std::strerror(errno));
}

}  // namespace app
