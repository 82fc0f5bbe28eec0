#pragma once
// A file that appears under its final name only when it is complete. It is
// written under a fresh temporary name in the final name's folder; Commit
// flushes it to disk, renames it to the final name and flushes the folder, so
// that after a crash, a kill or a full disk the final name holds either the
// whole file or nothing of it. A pending file that was not committed is
// removed when the object dies. Failures report false with errno set.
//
// Its writer takes an exclusive advisory lock (flock) on the temporary file
// right after creating it, before it writes anything, and holds it until the
// file has been renamed or removed. A temporary file whose lock anybody can
// take is therefore the leftover of a writer that was killed, which
// RemoveAbandonedPendingFiles clears away, or one created that very moment:
// a sweep may remove that empty file, and its writer then creates it anew.
// A temporary file that holds data is locked for as long as its writer lives.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"

namespace platform {

class PendingFile {
 public:
  // Creates the temporary file: temporary_pattern is its path, whose trailing
  // "XXXXXX" becomes six random letters and digits, with mode (the umask
  // applies). Valid() tells whether that worked. The file is private until
  // its lock is taken: nobody else can open it to hold that lock first.
  PendingFile(std::string final_path, std::string temporary_pattern, mode_t mode = 0666);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool Valid() const { return file_.Valid(); }
  const FileDescriptor& File() const { return file_; }
  const std::string& FinalPath() const { return final_path_; }
  const std::string& TemporaryPath() const { return temporary_path_; }

  // Flushes and closes the file and moves it to the final name. Unless
  // replace is true an existing file of that name is kept and Commit fails
  // with EEXIST. After a failure the temporary file is still removed at the end.
  bool Commit(bool replace);

 private:
  std::string final_path_;
  std::string temporary_path_;
  FileDescriptor file_;
  // A second descriptor of the file that keeps it locked after file_ is
  // closed, until the temporary name is gone.
  FileDescriptor lock_;
};

// Removes the temporary files that writers of pending files left behind in
// folder: regular files of this process's user with one link whose name is
// a non-empty stem, then marker, then six letters or digits (the random part
// of a temporary name), and whose lock nobody holds. Other users' files are
// never theirs to remove, even where the folder would let them. A file being written, in this process or
// another, is never touched, nor anything else in the folder. When stem_is_ours
// is given, only files whose stem it accepts are removed. Best effort: a
// file or folder that cannot be read is left as it is.
void RemoveAbandonedPendingFiles(const std::string& folder, std::string_view marker,
                                 const std::function<bool(std::string_view stem)>& stem_is_ours = {});

// Removes path when it is a regular file of this process's user with one
// link whose lock nobody holds and, when stem_is_ours is given, whose stem it
// accepts (asked only of such a file): the leftover of a writer that was
// killed. Nothing else is even opened, and the opened file must be such a
// file itself. Best effort.
void RemoveWhenAbandoned(const std::string& path, const std::function<bool()>& stem_is_ours = {});

// Flushes the folder holding path to disk, so that a rename or a new name in
// it survives a crash. Best effort: a folder that cannot be opened is left.
void SyncFolderOf(const std::string& path);

}  // namespace platform
