#pragma once
// The work file of a restore from a compressed backup (".fbkz") or backup
// archive (".zlib"): the decompressed backup that the server restores from.
// It lies next to the compressed backup under a name that marks it as a
// restore's work and never looks like a backup: the decompressed backup's
// name, ".restoring-" and six random letters or digits (X.fbkz gives
// "X.fbk.restoring-a1B2c3"). It is created exclusively without following a
// link, private to the run's user, then shared for reading with the server's
// account (server_access.h), and written only through the descriptor that
// created it: nothing put at its name meanwhile receives a byte.
//
// It is a pending file (platform/pending_file.h) that is never committed: its
// lock, held while the object lives, tells a live restore's work file from
// the leftover of a restore that was killed, and creating a work file first
// removes such leftovers of the same compressed backup. The object removes
// its file when it dies.
#include <memory>
#include <string>

#include "app/archive/file_stream.h"
#include "app/archive/stream_progress_adapter.h"
#include "platform/pending_file.h"

namespace app {

class RestoreWorkFile {
 public:
  // Creates the work file for the compressed backup FileName. Raises
  // "Cannot create file "<name>". <reason>" when its folder takes no file.
  explicit RestoreWorkFile(const std::string& FileName);

  const std::string& Name() const { return file_.TemporaryPath(); }
  // The line for the log when the server's account could not be given read
  // access to the file; empty when it was.
  const std::string& AccessProblem() const { return access_problem_; }

  // Decompresses the compressed backup open in Source into the file, as
  // DecompressBackupStream does, and raises its errors.
  void Decompress(FileStream& Source, std::unique_ptr<TStreamProgressAdapter> Adapter);

  // True while Name() names the file this object created: a regular file,
  // not a link, of the same device and inode. Only then does a server that
  // opens the name read what this run decompressed.
  bool AtItsName() const;

 private:
  platform::PendingFile file_;
  std::string access_problem_;
};

}  // namespace app
