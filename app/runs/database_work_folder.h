#pragma once
// The folder in which the database server creates a database for a run: the
// test restore's database, or a restore's until it is complete. The server
// creates a database by its name and follows a link at that name itself, so
// it creates one only where nobody else can put a name: in a folder that the
// run makes private to its user (a work folder, platform/work_folder.h) and
// then opens to the server's account alone (server_access.h). The folder is
// removed with everything in it, the server's files included, when the
// object dies, or earlier by Remove.
#include <string>

#include "platform/work_folder.h"

namespace app {

class DatabaseWorkFolder {
 public:
  // Makes the folder at path (with "XXXXXX" at its end: under a fresh
  // random name, see platform/work_folder.h). Raises std::runtime_error
  // "Cannot create folder "<path>". <reason>" when it cannot be made, also
  // when something of that name exists already.
  explicit DatabaseWorkFolder(const std::string& path);
  // The same in parent, the open folder that the rest of path names (see
  // platform/work_folder.h).
  DatabaseWorkFolder(int parent, const std::string& path);

  const std::string& Path() const { return folder_.Path(); }
  // The path of a database called name in the folder.
  std::string Database(const std::string& name) const { return Path() + "/" + name; }
  // The line for the run's log when the server's account could not be let
  // into the folder; empty when it was.
  const std::string& AccessProblem() const { return access_problem_; }

  // Removes the folder with everything in it now; the system's message when
  // something stays, else empty.
  std::string Remove();

 private:
  platform::WorkFolder folder_;
  std::string access_problem_;
};

}  // namespace app
