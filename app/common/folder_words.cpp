/*
 * Turns the ids and modes from a folder check into words for messages. User and group numbers
 * become names through the account databases, falling back to the number itself. WhoMayChange
 * picks a phrase by the cause of an unsafe folder and uses these helpers for the ids and mode it
 * carries.
 */
#include "app/common/folder_words.h"

#include <cstdio>
#include <optional>

#include "platform/quoted.h"
#include "platform/user_info.h"

namespace app {

std::string UserName(uid_t uid) {
  const std::optional<platform::UserAccount> account = platform::FindUser(uid);
  return account ? account->name : std::to_string(uid);
}

std::string GroupName(gid_t gid) { return platform::GroupName(gid).value_or(std::to_string(gid)); }

std::string ModeText(mode_t mode) {
  char text[8];
  // Only the permission, setuid, setgid and sticky bits are kept, so a folder mode of 040777
  // prints as "0777".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string WhoMayChange(const platform::UnsafeFolder& unsafe) {
  using Cause = platform::UnsafeFolder::Cause;
  // Shared ending for the access-list cases, which quote no mode because the write right comes
  // from an entry rather than the mode bits.
  const std::string list = " may write to it (its access list) and";
  switch (unsafe.cause) {
    case Cause::Owner:
      return "it belongs to user " + platform::Quoted(UserName(unsafe.id)) + ", who";
    case Cause::OthersWrite:
      return "other users may write to it (mode " + ModeText(unsafe.mode) + ") and";
    case Cause::GroupWrite:
      if (unsafe.has_acl) return "the members of group " + platform::Quoted(GroupName(unsafe.id)) + list;
      return "the members of group " + platform::Quoted(GroupName(unsafe.id)) + " may write to it (mode " +
             ModeText(unsafe.mode) + ") and";
    case Cause::AclUserWrite:
      return "user " + platform::Quoted(UserName(unsafe.id)) + list;
    case Cause::AclGroupWrite:
      return "the members of group " + platform::Quoted(GroupName(unsafe.id)) + list;
    case Cause::LinkOwner:
      return "it is a symbolic link that belongs to user " + platform::Quoted(UserName(unsafe.id)) +
             ", who could point it elsewhere and so";
    case Cause::CannotCheck:
      break;
  }
  // Reached for CannotCheck, whose message in unsafe_path.cpp returns before asking for this
  // phrase, and for any cause value outside the listed ones.
  return "other users";
}

}  // namespace app
