#include "platform/group_members.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/growing_buffer.h"
#include "platform/user_info.h"

namespace platform {

namespace {

// The users the group database lists for the group, a name the user
// database does not know as nobody; nothing when there is no such group.
std::optional<std::vector<std::optional<uid_t>>> ListedMembers(gid_t gid) {
  std::optional<std::vector<std::optional<uid_t>>> members;
  WithGrowingBuffer(::sysconf(_SC_GETGR_R_SIZE_MAX), [&](char* buffer, size_t size) {
    group entry;
    group* found = nullptr;
    const int error = ::getgrgid_r(gid, &entry, buffer, size, &found);
    if (error != 0 || !found) return error;
    members.emplace();
    for (char** name = found->gr_mem; name && *name; ++name) {
      const std::optional<UserAccount> user = FindUser(std::string(*name));
      members->push_back(user ? std::optional<uid_t>(user->uid) : std::nullopt);
    }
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
  ::setpwent();
  for (bool more = true; more;) {
    WithGrowingBuffer(::sysconf(_SC_GETPW_R_SIZE_MAX), [&](char* buffer, size_t size) {
      passwd entry;
      passwd* found = nullptr;
      const int error = ::getpwent_r(&entry, buffer, size, &found);
      more = error == 0 && found;
      if (more && found->pw_gid == gid) users.push_back(found->pw_uid);
      return error;
    });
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
    groups.resize(std::max(static_cast<size_t>(count), groups.size() * 2));
  }
}

}  // namespace platform
