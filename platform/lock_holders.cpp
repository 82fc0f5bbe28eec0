#include "platform/lock_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "platform/quoted.h"
#include "platform/user_info.h"

namespace platform {

namespace {

// How /proc/locks names a file: major and minor device number in hexadecimal
// and the inode number, "fe:00:1066771".
std::string LockedFileKey(const struct stat& info) {
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  return key;
}

std::string Describe(long pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::string name;
  std::getline(std::ifstream(process + "/comm"), name);
  std::string text = "process " + std::to_string(pid) + (name.empty() ? "" : " (" + Quoted(name) + ")");
  struct stat info {};
  if (::stat(process.c_str(), &info) != 0) return text;
  const std::optional<UserAccount> user = FindUser(info.st_uid);
  return text + " of user " + (user ? Quoted(user->name) : std::to_string(info.st_uid));
}

}  // namespace

std::string LockHolders(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return {};
  const std::string key = LockedFileKey(file);
  // Lines like "2: FLOCK  ADVISORY  WRITE 6072 fe:00:1066771 0 EOF"; a
  // process waiting for the lock has "->" after the number.
  std::set<long> holders;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, identity;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;
    if (fields >> mode >> access >> pid >> identity && identity == key && pid > 0 && pid != ::getpid())
      holders.insert(pid);
  }
  std::string text;
  for (long pid : holders) text += (text.empty() ? "" : ", ") + Describe(pid);
  return text;
}

}  // namespace platform
