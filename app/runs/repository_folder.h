#pragma once
// A backup's repository as a run holds it. Its path is judged (see
// repository_safety.h) and the deepest folder of it that exists stays open
// as it was judged; nothing is made or written before that. The missing
// folders are made only through that descriptor, one below the other
// (mkdirat, then openat without following), each checked on its descriptor
// to be the run's own and private to this user (0700), then given to the
// database server's account, which creates and writes files in it (see
// server_access.h); other users get nothing. A name that another user made
// meanwhile is judged like any folder of the path, never taken as made by
// the run, so a folder that is not safe refuses the repository. The run makes
// its own files relative to the held folder (Folder), and before it hands a
// path in it to the server, which opens it by name, Confirm makes sure that
// the path still leads to the very folders held.
#include <string>
#include <vector>

#include "app/runs/server_needs.h"
#include "platform/folder_safety.h"

namespace app {

class RepositoryFolder {
 public:
  // Judges path; raises the refusals of RequireSafePath (repository_safety.h).
  RepositoryFolder(const std::string& path, const ServerNeeds& needs);

  // The path as it resolved, without links.
  const std::string& Path() const { return judged_.path; }
  bool Exists() const { return judged_.missing.empty(); }
  // The repository, held open (with O_PATH): a folder for openat and the
  // like; valid once it exists.
  int Folder() const { return judged_.folder.Get(); }

  // Makes the missing folders. Returns the lines for the run's log about
  // folders that the server's account could not be given; raises
  // std::runtime_error "Cannot create folder "<folder>". <reason>" when a
  // folder cannot be made, and a refusal when a folder that somebody else
  // made meanwhile is not safe.
  std::vector<std::string> Make();

  // Raises std::runtime_error "The folder "<path>" was moved or replaced
  // while the run used it." unless the path still leads, name by name, to
  // the folders held.
  void Confirm() const;

 private:
  ServerNeeds needs_;
  platform::JudgedPath judged_;
};

}  // namespace app
