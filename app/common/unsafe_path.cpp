/*
 * Judges whether other users could change the folders on a path, or a final regular file, and
 * words the first finding as a message. UnsafePathProblem asks the platform's judge with root and
 * this user trusted. Message builds the text from WhoMayChange and the mending commands from
 * Commands. It offers those commands to the user only when MayRun says this user could run them.
 */
#include "app/common/unsafe_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include "app/common/folder_words.h"
#include "platform/folder_safety.h"
#include "platform/quoted.h"

namespace app {

namespace {

using Cause = platform::UnsafeFolder::Cause;

// The commands that take the write access of others away, or for a file of
// another user give it to this user; the first the one to prefer.
std::vector<std::string> Commands(const platform::UnsafeFolder& unsafe, bool folder) {
  const std::string name = platform::Quoted(unsafe.folder);
  switch (unsafe.cause) {
    case Cause::OthersWrite:
      // For a folder, making it sticky is offered as the other mend.
      if (folder) return {"chmod o-w " + name, "chmod +t " + name};
      return {"chmod o-w " + name};
    case Cause::GroupWrite:
      return {"chmod g-w " + name};
    case Cause::AclUserWrite:
      return {"setfacl -x u:" + UserName(unsafe.id) + " " + name};
    case Cause::AclGroupWrite:
      return {"setfacl -x g:" + GroupName(unsafe.id) + " " + name};
    case Cause::Owner:
      // A file of another user is mended by taking it over. A folder of another user gets no
      // command, which leads to the "Use a folder of your own" answer.
      if (!folder) return {"chown " + UserName(::geteuid()) + " " + name};
      break;
    case Cause::LinkOwner:
    case Cause::CannotCheck:
      break;
  }
  return {};
}

// Whether this user may change the mode, ACL and owner as the commands do.
bool MayRun(const platform::UnsafeFolder& unsafe) {
  if (::geteuid() == 0) return true;
  struct stat info {};
  // Outside root only the owner may change mode and access list. An Owner cause means the owner is
  // someone else.
  return unsafe.cause != Cause::Owner && ::lstat(unsafe.folder.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::string Message(const platform::UnsafeFolder& unsafe, const std::string& what, bool folder) {
  // For CannotCheck the id field carries an errno value, not a user or group.
  if (unsafe.cause == Cause::CannotCheck)
    return "Cannot check folder " + platform::Quoted(unsafe.folder) + ": " +
           std::strerror(static_cast<int>(unsafe.id)) + ".";
  const std::string head = std::string(folder ? "Unsafe folder " : "Unsafe file ") +
                           platform::Quoted(unsafe.folder) + ": " + WhoMayChange(unsafe) + " could " +
                           (folder ? "replace " + what : std::string("change it")) + ". ";
  const std::vector<std::string> commands = Commands(unsafe, folder);
  if (commands.empty()) return head + "Use a folder of your own.";
  // Only the first command is named when root must run it.
  if (!MayRun(unsafe)) return head + "Root can mend it with " + commands.front() + ".";
  std::string mend = head + "Mend it with " + commands.front();
  for (std::size_t i = 1; i < commands.size(); ++i) mend += ", or " + commands[i];
  return mend + ".";
}

}  // namespace

std::string UnsafePathProblem(const std::string& path, const std::string& what, bool file_too) {
  // User 0 and the effective user id are passed as the trusted owners.
  const platform::FolderTrust trust{{0, ::geteuid()}, std::nullopt};
  const platform::JudgedPath judged = platform::JudgePath(path, trust);
  if (judged.unsafe) return Message(*judged.unsafe, what, true);
  if (!file_too) return {};
  struct stat info {};
  // The file check applies only to an existing regular file. A missing name, a folder or a link
  // yields no problem here.
  if (::lstat(judged.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const std::optional<platform::UnsafeFolder> file = platform::JudgeEntry(judged.path, trust);
  return file ? Message(*file, what, false) : std::string();
}

}  // namespace app
