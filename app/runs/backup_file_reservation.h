#pragma once
// The files one backup run makes in its repository, named so that no other
// run picks the same names: the backup ("<date>_<time>_<database>.gbk", see
// backup_file_names.h), its compressed form (".fbkz") and the test-restore
// database (".restore_test") share one stem. When a file of any of the three
// names exists, the stem takes the first free numbered form ("..._SALES~1",
// "..._SALES~2", ...). The backup file itself is created empty at once, which
// holds the stem against every other run, in this process or another, now
// or later; the compressed file replaces it only after it exists.
//
// The database server writes the backup as its own user, so the empty file
// is open to every user until the server is done with it (BackupWritten);
// from then on only its owner may change it.
#include <ctime>
#include <string>

#include "platform/file_descriptor.h"

namespace app {

class BackupFileReservation {
 public:
  // Creates the backup file. Raises "Cannot create file "<name>". <reason>"
  // when the repository does not take it.
  BackupFileReservation(const std::string& location, const std::string& database, std::time_t moment);

  const std::string& BackupFile() const { return backup_file_; }
  const std::string& RestoreTestFile() const { return restore_test_file_; }
  const std::string& CompressedFile() const { return compressed_file_; }

  // The server has written the backup: it keeps the mode the server gives its
  // own backups (rw-r--r--), which it can still read for a test restore.
  void BackupWritten();

 private:
  std::string backup_file_;
  std::string restore_test_file_;
  std::string compressed_file_;
  platform::FileDescriptor file_;
};

}  // namespace app
