#include "app/runs/server_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/user_info.h"

namespace app {

namespace {

// The account that the database server of this machine runs as.
constexpr const char* kServerAccount = "firebird";

// The process's umask, read without changing it (other threads create files
// meanwhile); the system shows it in the process's status.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

}  // namespace

std::optional<ServerAccountIds> ServerAccount() {
  const std::optional<platform::UserAccount> account = platform::FindUser(kServerAccount);
  if (!account) return std::nullopt;
  return ServerAccountIds{account->uid, account->gid};
}

mode_t BackupFileMode() { return 0644 & ~CurrentUmask(); }

std::string ShareWithServer(const platform::FileDescriptor& file, const std::string& path, mode_t mode,
                            platform::AccessRights rights) {
  const std::optional<ServerAccountIds> server = ServerAccount();
  if (!server || server->uid == ::geteuid()) {
    ::fchmod(file.Get(), mode);
    return {};
  }
  if (platform::GrantUserAccess(file.Get(), mode, server->uid, rights)) return {};
  const int reason = errno;
  if (platform::GrantGroupAccess(file.Get(), mode, server->gid, rights)) return {};
  ::fchmod(file.Get(), mode);
  return std::string("The database server's account \"") + kServerAccount + "\" cannot be given access to \"" + path +
         "\": " + std::strerror(reason);
}

}  // namespace app
