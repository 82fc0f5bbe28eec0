#include "app/runs/server_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/process_umask.h"
#include "platform/quoted.h"
#include "platform/user_info.h"

namespace app {

namespace {

// The account that the database server of this machine runs as.
constexpr const char* kServerAccount = "firebird";

// A file whose mode could not be set may be open to others, or closed to
// the server: the run fails.
void SetMode(const platform::FileDescriptor& file, const std::string& path, mode_t mode) {
  if (::fchmod(file.Get(), mode) != 0)
    throw std::runtime_error("Cannot change the permissions of " + platform::Quoted(path) + ". " +
                             std::strerror(errno));
}

}  // namespace

std::optional<ServerAccountIds> ServerAccount() {
  const std::optional<platform::UserAccount> account = platform::FindUser(kServerAccount);
  if (!account) return std::nullopt;
  return ServerAccountIds{account->uid, account->gid};
}

mode_t BackupFileMode() { return 0640 & ~platform::ProcessUmask(); }

std::string ShareWithServer(const platform::FileDescriptor& file, const std::string& path, mode_t mode,
                            platform::AccessRights rights) {
  const std::optional<ServerAccountIds> server = ServerAccount();
  if (!server || server->uid == ::geteuid()) {
    SetMode(file, path, mode);
    return {};
  }
  if (platform::GrantUserAccess(file.Get(), mode, server->uid, rights)) return {};
  const int reason = errno;
  if (platform::GrantGroupAccess(file.Get(), mode, server->gid, rights)) return {};
  SetMode(file, path, mode);
  return std::string("The database server's account \"") + kServerAccount + "\" cannot be given access to \"" + path +
         "\": " + std::strerror(reason);
}

}  // namespace app
