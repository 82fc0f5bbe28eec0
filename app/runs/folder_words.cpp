/*
 * Looks up user and group names through the platform databases, falling back to the decimal
 * number, and prints modes with snprintf.
 */
#include "app/runs/folder_words.h"

#include <cstdio>
#include <optional>

#include "platform/user_info.h"

namespace app {

std::string UserName(uid_t uid) {
  const std::optional<platform::UserAccount> account = platform::FindUser(uid);
  return account ? account->name : std::to_string(uid);
}

std::string GroupName(gid_t gid) { return platform::GroupName(gid).value_or(std::to_string(gid)); }

std::string ModeText(mode_t mode) {
  char text[8];
  // Masking with 07777 drops the file-type bits, so a folder's mode 040755 prints as "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace app
