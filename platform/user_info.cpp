/*
 * Answers who and where the process runs, from the user and group databases, gethostname and the
 * interface list. The user and group lookups use the reentrant getpwuid_r, getpwnam_r and
 * getgrgid_r calls inside WithGrowingBuffer. WithGrowingBuffer gets the sysconf size hint and
 * receives each lookup's error code back from the callback. A lookup that finds no entry returns 0
 * with a null result, which leaves the optional empty.
 */
#include "platform/user_info.h"

#include <arpa/inet.h>
#include <grp.h>
#include <ifaddrs.h>
#include <limits.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/growing_buffer.h"

namespace platform {

namespace {

// The user database's entry that lookup(entry, buffer, size, found), a
// reentrant passwd lookup, finds.
template <typename Lookup>
std::optional<UserAccount> FindUserBy(Lookup lookup) {
  std::optional<UserAccount> account;
  WithGrowingBuffer(::sysconf(_SC_GETPW_R_SIZE_MAX), [&](char* buffer, std::size_t size) {
    passwd entry;
    passwd* found = nullptr;
    const int error = lookup(&entry, buffer, size, &found);
    // An entry without a name counts as not found; a null home folder becomes an empty string.
    if (error == 0 && found && found->pw_name)
      account = UserAccount{found->pw_name, found->pw_dir ? found->pw_dir : "", found->pw_uid, found->pw_gid};
    // The lookup's error code goes back to WithGrowingBuffer; the answer itself travels only
    // through account.
    return error;
  });
  return account;
}

}  // namespace

std::optional<UserAccount> FindUser(uid_t uid) {
  return FindUserBy([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return ::getpwuid_r(uid, entry, buffer, size, found);
  });
}

std::optional<UserAccount> FindUser(const std::string& name) {
  return FindUserBy([&name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
  });
}

std::optional<std::string> GroupName(gid_t gid) {
  std::optional<std::string> name;
  WithGrowingBuffer(::sysconf(_SC_GETGR_R_SIZE_MAX), [&](char* buffer, std::size_t size) {
    group entry;
    group* found = nullptr;
    const int error = ::getgrgid_r(gid, &entry, buffer, size, &found);
    if (error == 0 && found && found->gr_name) name = found->gr_name;
    return error;
  });
  return name;
}

std::optional<std::string> CurrentUserName() {
  // Uses the effective uid, so a setuid program gets the effective user's name rather than the
  // real user's.
  const std::optional<UserAccount> account = FindUser(::geteuid());
  if (!account) return std::nullopt;
  return account->name;
}

std::optional<std::string> ComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back from gethostname so the zero-filled array still ends in a terminator if
  // the name is cut short; an empty name counts as no answer.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
  return std::string(name);
}

std::optional<std::string> FirstIPv4Address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  // freeifaddrs releases the list on every return path.
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
  std::string loopback;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Skips entries without an address, non-IPv4 families and interfaces that are down.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    // The first non-loopback IPv4 address is returned at once; otherwise the first loopback
    // address seen is kept, and an empty string is returned when there is none.
    if (!(entry->ifa_flags & IFF_LOOPBACK)) return std::string(text);
    if (loopback.empty()) loopback = text;
  }
  return loopback;
}

}  // namespace platform
