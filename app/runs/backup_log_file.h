#pragma once
// The backup log "vardeck.log" in a repository: each run appends its record,
// whose lines already end in CR LF, and a failed run reads the log back for
// its failure mail. A run opens the log once and does both through that one
// descriptor, so that nobody can swap the file in between.
//
// From its opening to its closing the log is held by a lock of the run's
// user (platform/named_lock.h) named after the file itself: runs of other
// tasks that share the repository wait meanwhile, so that a run's appends
// and its check for a record cut short form one block of the log. Only runs
// of the log's owner write it, and the lock lies in that user's private lock
// folder, where no other user can take it. A run waits for it at most
// BackupLogWait, and not at all once a termination signal came; a log whose
// lock the run could not have is not written (EBackupLogUnlocked). A lock
// folder that cannot be used fails the run already (its own lock lies there
// too, see backup_run.h), and the log then takes its record, which says why.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/named_lock.h"

namespace app {

// Location with a trailing "/" and "vardeck.log".
std::string BackupLogPath(const std::string& location);

// How long a run waits for the log's lock: longer than any run holds it (its
// notice starts and its mail goes meanwhile, each bounded by the mail
// server's time limits). Ten minutes; tests shorten it.
inline std::chrono::milliseconds BackupLogWait = std::chrono::minutes(10);

// "Cannot lock file "<path>". Another run held its lock for 10 minutes", or
// "... A termination signal (SIGTERM) ended the wait for its lock".
class EBackupLogUnlocked : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BackupLogFile {
 public:
  // Opens the log at path, whose folder is held open as folder (see
  // repository_folder.h), for appending and reading: its name relative to
  // that folder, so that nothing on the path can lead it elsewhere; the log
  // is created when missing, and may then be read by others as the umask
  // allows, written by nobody else. The name is never followed as a symbolic link, and the log is
  // taken only when it is a regular file of this process's user with no
  // other name, so that no other user can read what the run writes or steer
  // it into a file of the run's user. Throws std::runtime_error
  // "Cannot open file "<path>". " with "It is a symbolic link",
  // "Is a directory", "It is not a regular file", "It belongs to another
  // user", "It has more than one link" or the system's message. Throws
  // EBackupLogUnlocked when its lock was not had (see above).
  BackupLogFile(int folder, const std::string& path);

  // Appends text in one piece. A log that does not end in a line break (a
  // run before was cut short, by a full disk say) first gets CR LF, so the
  // text starts on a line of its own. Throws std::runtime_error
  // "Cannot write file "<path>". <system message>" when not all of it could
  // be written; what was written stays.
  void Append(const std::string& text);

  // Everything the log holds now. Throws std::runtime_error
  // "Cannot read file "<path>". <system message>".
  std::string Content() const;

  // Closes the log and lets go of its lock; throws like Append when the
  // system reports an error only at closing.
  void Close();

 private:
  bool EndsInLineBreak() const;
  [[noreturn]] void Fail(const char* what) const;

  std::string path_;
  platform::FileDescriptor file_;
  std::unique_ptr<platform::NamedLock> lock_;
};

}  // namespace app
