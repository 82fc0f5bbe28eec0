#pragma once
// A folder that a process makes for a piece of work and removes, with
// everything in it, when the work is done: private to its user (0700) from
// its first moment, so that nobody else can put a name in it, and locked
// (flock on the folder) for as long as its owner lives. A work folder whose
// lock anybody can take is the leftover of an owner that was killed, which
// RemoveAbandonedWorkFolders clears away.
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"

namespace platform {

class WorkFolder {
 public:
  // Makes the folder at path; a path that ends in "XXXXXX" gets a fresh name
  // with six random letters and digits in their place (see
  // temporary_name.h). A path without them that exists already is never
  // taken: Valid() is then false with errno EEXIST. Valid() tells whether
  // the folder was made, errno why not.
  explicit WorkFolder(const std::string& path);
  // The same with the folder made in parent, an open folder (O_PATH will
  // do) that the rest of path names: the folder's last name is made, locked
  // and removed relative to it, whatever that path leads to meanwhile.
  WorkFolder(int parent, const std::string& path);
  // Removes the folder with everything in it, unless Remove did.
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool Valid() const { return folder_.Valid(); }
  const std::string& Path() const { return path_; }
  // The folder, open (and locked) until it is removed.
  const FileDescriptor& Folder() const { return folder_; }

  // Removes the folder with everything in it now and lets go of it; false,
  // with the reason in errno, when something stays (it is not tried again).
  bool Remove();

 private:
  int Parent() const;

  FileDescriptor parent_;
  std::string path_;
  std::string name_;  // relative to parent_, else the path
  FileDescriptor folder_;
};

// Removes the folder at path with everything below it, as a work folder is
// removed (never through a link, nor into a mount). Best effort; false, with
// the reason in errno, when something stays.
bool RemoveFolderTree(const std::string& path);

// Removes from folder the work folders that owners killed meanwhile left:
// folders of this process's user named stem, marker and six random letters
// or digits whose lock nobody holds, with everything in them; when
// stem_is_ours is given, only those whose stem it accepts. Nothing else is
// touched. Best effort.
void RemoveAbandonedWorkFolders(const std::string& folder, std::string_view marker,
                                const std::function<bool(std::string_view stem)>& stem_is_ours = {});

}  // namespace platform
