#pragma once
// Who and where the process runs: the user it runs as, the computer's name
// and the machine's network address. Each answer is empty when the system
// cannot give it; callers supply their own fallbacks.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// A user's entry in the user database: the login name, the home folder, the
// user's number and primary group.
struct UserAccount {
  std::string name;
  std::string home;
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<UserAccount> FindUser(uid_t uid);
std::optional<UserAccount> FindUser(const std::string& name);

// The name the group database gives a group.
std::optional<std::string> GroupName(gid_t gid);

// Login name of the process's effective user (from the user database).
std::optional<std::string> CurrentUserName();

// The computer's host name as the system reports it.
std::optional<std::string> ComputerName();

// The first IPv4 address of the machine's interfaces that are up, preferring
// one that is not a loopback address; an empty text when the machine has no
// IPv4 address, nothing when the interfaces cannot be listed.
std::optional<std::string> FirstIPv4Address();

}  // namespace platform
