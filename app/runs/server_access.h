#pragma once
// The access that the database server's account needs to what a run makes:
// the server runs as its own account ("firebird") and writes backups into,
// reads them from and creates databases in the repository. Files and folders
// of a run are made private first (nobody but their owner may open them) and
// are then given to that account, and to nobody else, with just the rights it
// needs: an ACL entry for the account, else the account's group. Other users
// get nothing of a backup; its group may at most read it, as the umask
// allows.
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/access_control.h"
#include "platform/file_descriptor.h"

namespace app {

// The database server's account: its user and group; nothing when the
// machine has no such account.
struct ServerAccountIds {
  uid_t uid;
  gid_t gid;
};
std::optional<ServerAccountIds> ServerAccount();

// The mode for a backup file: read and write for its owner, read for its
// group as the process's umask allows, nothing for others whatever the umask.
mode_t BackupFileMode();

// Sets the mode of the open file or folder at path to mode and gives the
// server's account `rights` on it. Empty when that worked or nothing is
// needed (there is no such account, or it is this process's own); else the
// line for the run's log saying that the server's account could not be
// given access, with the system's reason. The file keeps mode either way:
// when mode cannot be set, raises std::runtime_error "Cannot change the
// permissions of "<path>". <reason>".
std::string ShareWithServer(const platform::FileDescriptor& file, const std::string& path, mode_t mode,
                            platform::AccessRights rights);

}  // namespace app
