#include "platform/named_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/file_lock.h"
#include "platform/user_info.h"

namespace platform {

namespace {

// Longest path component we make; file systems allow 255 bytes.
constexpr size_t kComponentLength = 200;

// Attempts at a lock that a holder letting go got in the way of: it removes
// the folders it leaves empty, which may be ones that the attempt had just
// made or found. Each such clash means another lock was let go meanwhile.
constexpr int kAttempts = 100;

// Creates folder (mode 0700) when missing and accepts it only when it is a
// real folder of this user that nobody else may enter; else says why not.
// vanished tells that it was gone again when it was looked at.
std::string PrivateFolderProblem(const std::string& folder, bool& vanished) {
  const std::string quoted = "\"" + folder + "\"";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    vanished = errno == ENOENT;
    return "the lock folder " + quoted + " cannot be created: " + std::strerror(errno);
  }
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0) {
    vanished = errno == ENOENT;
    return "the lock folder " + quoted + " cannot be read: " + std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return "the lock folder " + quoted + " is not a folder";
  if (info.st_uid != ::geteuid()) return "the lock folder " + quoted + " belongs to another user";
  if ((info.st_mode & 077) != 0) return "the lock folder " + quoted + " is open to other users";
  return {};
}

// True when path is a real folder (not a link) of this user.
bool IsOwnFolder(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The home folder that the user database names for the user. Never HOME:
// cron, a desktop session, sudo or a script may each set it differently, and
// every run of the user must meet in one folder.
std::string HomeFolder() {
  const std::optional<UserAccount> account = FindUser(::geteuid());
  return account ? account->home : std::string();
}

// One folder per user whatever the session and its environment, where no
// other user can make it first: a run started by cron and one started from the
// desktop must meet. Root's lies in /run; another user's in the
// cache of a home folder of its own, else in its runtime folder (which the
// system makes for a logged-in user), else in /tmp as a last resort, where
// another user may have taken the name (that is reported).
std::string LockFolder() {
  const uid_t user = ::geteuid();
  if (user == 0) return "/run/vardeck";
  const std::string home = HomeFolder();
  if (!home.empty() && IsOwnFolder(home)) {
    const std::string cache = home + "/.cache";
    if (::mkdir(cache.c_str(), 0700) == 0 || IsOwnFolder(cache)) return cache + "/vardeck";
  }
  const std::string runtime = "/run/user/" + std::to_string(user);
  if (IsOwnFolder(runtime)) return runtime + "/vardeck";
  return "/tmp/vardeck-" + std::to_string(user);
}

// Letters, digits, '-' and '_' stand for themselves; every other byte becomes
// '%' and two hex digits, so distinct names give distinct file names.
std::string Encoded(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

// The lock file of name below folder. A long name is cut into nested folders
// of kComponentLength bytes each, keeping every component within the file
// system's limit and the mapping from names to paths one to one. Empty when a
// nested folder cannot be made private; vanished as for PrivateFolderProblem.
std::string LockPath(const std::string& folder, std::string_view name, bool& vanished) {
  std::string encoded = Encoded(name);
  std::string path = folder;
  size_t start = 0;
  while (encoded.size() - start > kComponentLength) {
    path += "/" + encoded.substr(start, kComponentLength);
    if (!PrivateFolderProblem(path, vanished).empty()) return std::string();
    start += kComponentLength;
  }
  return path + "/" + encoded.substr(start) + ".lock";
}

}  // namespace

NamedLock::NamedLock(std::string_view name) : folder_(LockFolder()) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool vanished = false;
    problem_ = PrivateFolderProblem(folder_, vanished);
    if (vanished) continue;
    if (!problem_.empty()) return;
    std::string path = LockPath(folder_, name, vanished);
    if (vanished) continue;
    if (path.empty()) {
      problem_ = "the lock folders below \"" + folder_ + "\" cannot be made private";
      return;
    }
    FileDescriptor fd;
    switch (LockFileAtPath(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, false, fd)) {
      case FileLockResult::Held:
        // The last holder removes the file as it lets go (see the destructor);
        // LockFileAtPath makes sure the file we hold is the one under the name.
        fd_ = std::move(fd);
        path_ = std::move(path);
        return;
      case FileLockResult::Busy:
        return;
      case FileLockResult::Missing:
      case FileLockResult::Failed:
        if (errno == ENOENT) continue;
        problem_ = "the lock file \"" + path + "\" cannot be locked: " + std::strerror(errno);
        return;
    }
  }
  problem_ = "the lock folder \"" + folder_ + "\" was removed again and again";
}

NamedLock::~NamedLock() {
  if (!fd_.Valid()) return;
  ::unlink(path_.c_str());
  // The folders that the lock leaves empty go too, innermost first; one that
  // holds another lock stays, and so do the ones above it.
  std::string folder = path_;
  while (folder.size() > folder_.size()) {
    folder.erase(folder.rfind('/'));
    if (::rmdir(folder.c_str()) != 0) break;
  }
}

}  // namespace platform
