#include "platform/named_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_lock.h"
#include "platform/quoted.h"
#include "platform/user_info.h"

namespace platform {

namespace {

// Longest path component we make; file systems allow 255 bytes.
constexpr size_t kComponentLength = 200;

// Attempts at a lock that a holder letting go got in the way of: it removes
// the nested folders it leaves empty, which may be ones that the attempt had
// just made or found. Each such clash means another lock was let go meanwhile.
constexpr int kAttempts = 100;

// Opens the folder name relative to parent (AT_FDCWD for a path), made with
// mode 0700 when missing, without following a link, and accepts it only when
// the folder opened is this user's and nobody else may enter it: everything
// in it is then reached through the descriptor, never by its path again.
// Otherwise the descriptor is invalid and problem says why, naming the folder
// as shown; vanished tells that it was gone again when it was opened.
FileDescriptor OpenPrivateFolder(int parent, const std::string& name, const std::string& shown, std::string& problem,
                                 bool& vanished) {
  const std::string quoted = Quoted(shown);
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    vanished = errno == ENOENT;
    problem = "the lock folder " + quoted + " cannot be created: " + std::strerror(errno);
    return FileDescriptor();
  }
  FileDescriptor folder(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0) {
    vanished = errno == ENOENT;
    problem = errno == ENOTDIR || errno == ELOOP ? "the lock folder " + quoted + " is not a folder"
                                                  : "the lock folder " + quoted + " cannot be read: " + std::strerror(errno);
    return FileDescriptor();
  }
  if (info.st_uid != ::geteuid()) problem = "the lock folder " + quoted + " belongs to another user";
  else if ((info.st_mode & 077) != 0) problem = "the lock folder " + quoted + " is open to other users";
  return problem.empty() ? std::move(folder) : FileDescriptor();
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

// The names below the lock folder that lead to the lock file of name: a long
// name is cut into nested folders of kComponentLength bytes each, keeping
// every component within the file system's limit and the mapping from names
// to paths one to one; the last is the lock file's.
std::vector<std::string> LockPathParts(std::string_view name) {
  const std::string encoded = Encoded(name);
  std::vector<std::string> parts;
  size_t start = 0;
  for (; encoded.size() - start > kComponentLength; start += kComponentLength)
    parts.push_back(encoded.substr(start, kComponentLength));
  parts.push_back(encoded.substr(start) + ".lock");
  return parts;
}

}  // namespace

NamedLock::NamedLock(std::string_view name, std::chrono::milliseconds wait) : names_(LockPathParts(name)) {
  // The lock folder is made once and never removed, so that no other user
  // can take its name once it is ours.
  const std::string folder = LockFolder();
  bool vanished = false;
  folder_ = OpenPrivateFolder(AT_FDCWD, folder, folder, problem_, vanished);
  if (!folder_.Valid()) return;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (int clashes = 0; clashes < kAttempts;) {
    nested_.clear();
    std::string shown = folder;
    for (size_t part = 0; part + 1 < names_.size() && !vanished && problem_.empty(); ++part) {
      shown += "/" + names_[part];
      nested_.push_back(OpenPrivateFolder(Parent(nested_.size()), names_[part], shown, problem_, vanished));
    }
    if (std::exchange(vanished, false)) {
      problem_.clear();
      ++clashes;
      continue;
    }
    if (!problem_.empty()) {
      problem_ = "the lock folders below " + Quoted(folder) + " cannot be made private";
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    FileDescriptor fd;
    switch (LockFileAt(Parent(nested_.size()), names_.back(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600,
                       std::max(left, kNoWait), fd)) {
      case FileLockResult::Held:
        // The last holder removes the file as it lets go (see the destructor);
        // LockFileAt makes sure the file we hold is the one under the name.
        fd_ = std::move(fd);
        return;
      case FileLockResult::Busy:
        return;
      case FileLockResult::Missing:
      case FileLockResult::Failed:
        if (errno == EINTR) {
          interrupted_ = true;
          return;
        }
        if (errno != ENOENT) {
          problem_ =
              "the lock file " + Quoted(shown + "/" + names_.back()) + " cannot be locked: " + std::strerror(errno);
          return;
        }
        ++clashes;
        break;
    }
  }
  problem_ = "the lock folders below " + Quoted(folder) + " were removed again and again";
}

NamedLock::~NamedLock() {
  if (!fd_.Valid()) return;
  ::unlinkat(Parent(nested_.size()), names_.back().c_str(), 0);
  // The nested folders that the lock leaves empty go too, innermost first;
  // one that holds another lock stays, and so do the ones above it.
  for (size_t part = nested_.size(); part-- > 0;)
    if (::unlinkat(Parent(part), names_[part].c_str(), AT_REMOVEDIR) != 0) break;
}

int NamedLock::Parent(size_t depth) const { return depth == 0 ? folder_.Get() : nested_[depth - 1].Get(); }

}  // namespace platform
