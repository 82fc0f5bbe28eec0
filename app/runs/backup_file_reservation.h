#pragma once
// The files one backup run makes in its repository, named so that no other
// run picks the same names: the backup ("<date>_<time>_<database>.gbk", see
// backup_file_names.h), its compressed form (".fbkz") and the test restore's
// work folder (".restore_test", see database_work_folder.h) share one stem,
// and so does the name under which the server writes the backup
// (".backing-up"). When a file of any of the four names exists, the stem
// takes the first free numbered form ("..._SALES~1", "..._SALES~2", ...); a
// name that is too long for the file system fails the reservation at once.
// The backup is created empty at once under its ".backing-up" name, which
// holds the stem against every other run, in this process or another, now
// or later. It takes its ".gbk" name only once the server has written it
// whole and the run has found it to be the file it reserved (BackupWritten),
// never replacing a file of that name; the compressed file replaces it only
// after it exists. So a run killed while the server writes leaves no file
// under a finished backup's name, whether or not the server ends its work.
//
// The backup file is private from its first moment: only its owner may open
// it, and then the database server's account is given write access to it
// (see server_access.h), read access once the server has written it. Other
// users get nothing of it and its group at most reads it, so neither a
// descriptor opened meanwhile nor a killed run leaves it open to them.
//
// For as long as the run lasts it holds a lock (flock) on its backup file,
// under either name: a ".backing-up" file or a test restore's folder whose
// backup nobody holds was left by a run that ended midway (see
// RemoveAbandonedBackups and RemoveAbandonedRestoreTests).
#include <ctime>
#include <string>

#include "platform/file_descriptor.h"

namespace app {

class BackupFileReservation {
 public:
  // Creates the backup file under its ".backing-up" name in folder, the
  // open repository that location names (see repository_folder.h). Raises
  // "Cannot create file "<name>". <reason>" when the repository does not
  // take it, or a name of the stem, unnumbered, is too long for the file
  // system; "Cannot change the permissions of ..." (server_access.h), and
  // nothing stays, when the file cannot be kept from other users.
  BackupFileReservation(int folder, const std::string& location, const std::string& database, std::time_t moment);

  // The backup's final name, which it carries once written.
  const std::string& BackupFile() const { return backup_file_; }
  // The name under which the server writes the backup.
  const std::string& PendingFile() const { return pending_file_; }
  const std::string& RestoreTestFolder() const { return restore_test_folder_; }
  const std::string& CompressedFile() const { return compressed_file_; }
  // The line for the run's log when the server's account could not be given
  // access to the backup file; empty when it was.
  const std::string& AccessProblem() const { return access_problem_; }

  // Empty while the backup file's name (the pending one until the backup is
  // written) still holds the very file this reservation created; else why it
  // does not, naming the backup by its final name: "The backup file "<name>"
  // was replaced by a symbolic link while the database server wrote it."
  // (by another file, by something other than a file; or "was removed").
  std::string Replacement() const;

  // The server has written the backup whole and Replacement found it the
  // reserved file: the server may now only read it, as for a test restore,
  // and it takes its final name. Raises "Cannot create file "<final name>".
  // <reason>" when it cannot, as when a file of that name appeared meanwhile
  // ("File exists"); the backup then keeps its pending name.
  void BackupWritten();

  // Deletes the backup file, under the name it has, and lets go of it, so
  // that its space is free at once. The system's message when the deletion
  // failed, else empty (also when the file was gone already).
  std::string Discard();

 private:
  const std::string& Current() const { return named_ ? backup_file_ : pending_file_; }

  std::string backup_file_;
  std::string pending_file_;
  bool named_ = false;
  std::string restore_test_folder_;
  std::string compressed_file_;
  std::string access_problem_;
  platform::FileDescriptor file_;
};

// Removes from the folder the backups that runs killed while the server wrote
// them left: files named like a run's backup being written
// ("<date>_<time>_<name>.backing-up", any database) that are regular files
// of this process's user with one link and whose lock nobody holds. A backup
// that a live run is having written, in this process or another, another
// user's file and any other name are never touched. Best effort.
void RemoveAbandonedBackups(const std::string& folder);

// Removes from the folder what test restores of the database left when their
// runs ended midway: entries named like a run's test restore of that
// database ("<date>_<time>_<database>[~n].restore_test") whose backup file
// no live run holds, when they are a work folder of this process's user
// (removed with the database in it) or a database file of the server's
// account (which runs made there before they used work folders). Nothing
// else is touched. Best effort.
void RemoveAbandonedRestoreTests(const std::string& folder, const std::string& database);

}  // namespace app
