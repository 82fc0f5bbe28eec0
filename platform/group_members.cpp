#include "platform/group_members.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "platform/user_info.h"

namespace platform {

namespace {

// Runs lookup(buffer, size), a reentrant user or group database call that
// returns its error, with a buffer that grows until the entry fits.
template <typename Lookup>
void WithGrowingBuffer(Lookup lookup) {
  std::vector<char> buffer(16384);
  while (lookup(buffer.data(), buffer.size()) == ERANGE && buffer.size() < (1u << 24))
    buffer.resize(buffer.size() * 2);
}

std::optional<uid_t> UserId(const char* name) {
  std::optional<uid_t> uid;
  WithGrowingBuffer([&](char* buffer, size_t size) {
    passwd entry;
    passwd* found = nullptr;
    const int error = ::getpwnam_r(name, &entry, buffer, size, &found);
    if (error == 0 && found) uid = found->pw_uid;
    return error;
  });
  return uid;
}

// The users the group database lists for the group; nothing when it has no
// such group, and a name it cannot tell the user of counts as nobody's id.
std::optional<std::vector<std::optional<uid_t>>> ListedMembers(gid_t gid) {
  std::optional<std::vector<std::optional<uid_t>>> members;
  WithGrowingBuffer([&](char* buffer, size_t size) {
    group entry;
    group* found = nullptr;
    const int error = ::getgrgid_r(gid, &entry, buffer, size, &found);
    if (error != 0 || !found) return error;
    members.emplace();
    for (char** name = found->gr_mem; name && *name; ++name) members->push_back(UserId(*name));
    return 0;
  });
  return members;
}

// The users whose primary group is gid. The enumeration of the user
// database has one position per process, so one walk at a time.
std::vector<uid_t> PrimaryMembers(gid_t gid) {
  static std::mutex walk;
  const std::lock_guard<std::mutex> hold(walk);
  std::vector<uid_t> users;
  std::vector<char> buffer(16384);
  ::setpwent();
  for (;;) {
    passwd entry;
    passwd* found = nullptr;
    const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !found) break;
    if (found->pw_gid == gid) users.push_back(found->pw_uid);
  }
  ::endpwent();
  return users;
}

}  // namespace

bool GroupHasOnlyMembers(gid_t gid, const std::vector<uid_t>& users) {
  const auto known = [&](std::optional<uid_t> uid) {
    return uid && std::find(users.begin(), users.end(), *uid) != users.end();
  };
  const std::optional<std::vector<std::optional<uid_t>>> listed = ListedMembers(gid);
  if (!listed || !std::all_of(listed->begin(), listed->end(), known)) return false;
  const std::vector<uid_t> primary = PrimaryMembers(gid);
  if (!std::all_of(primary.begin(), primary.end(), known)) return false;
  return !listed->empty() || !primary.empty();
}

std::vector<gid_t> AccountGroups(uid_t uid, gid_t primary_group) {
  const std::optional<UserAccount> account = FindUser(uid);
  if (!account) return {primary_group};
  std::vector<gid_t> groups(64);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(account->name.c_str(), primary_group, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return groups;
    }
    groups.resize(static_cast<size_t>(count) > groups.size() ? static_cast<size_t>(count) : groups.size() * 2);
  }
}

}  // namespace platform
