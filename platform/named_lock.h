#pragma once
// A lock known by name to every process of the same user: the first holder
// owns it until the object is destroyed or its process ends (however it
// ends); anyone else who asks for the same name meanwhile is told that it is
// held. Any name is accepted, also one with slashes, line breaks or non-ASCII
// bytes. The lock is an flock on a file in the private folder of the user
// (mode 0700), the same for every session of the user and where no other
// user can make it first: /run/vardeck for root, else "vardeck" in the cache
// folder of the home folder that the user database names (never $HOME), else
// in the user's runtime folder (/run/user/<uid>/vardeck), else
// /tmp/vardeck-<uid>. No variable of the environment moves it. Programs
// started while it is held do not inherit it. The lock folder is made once
// and never removed, so that no other user can take its name once it is
// ours; it is opened once, without following a link, checked on its
// descriptor, and every lock file in it is reached through that descriptor.
// A lock let go removes its file and the nested folders of a long name that
// it leaves empty (a lock of a process that was killed stays until the next
// holder of the name lets go).
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_descriptor.h"

namespace platform {

class NamedLock {
 public:
  // Takes the lock called name; while another holder has it, waits for it at
  // most `wait` (by default not at all), and not at all once the process
  // received a termination signal (platform/file_lock.h).
  explicit NamedLock(std::string_view name, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // True when this object holds the lock; false when another holder has it
  // or the lock could not be made at all.
  bool Owned() const { return fd_.Valid(); }
  // Why the lock could not be made, for example "the lock folder
  // "/tmp/vardeck-1000" belongs to another user"; empty when it is owned or
  // merely held by another.
  const std::string& Problem() const { return problem_; }
  // True when a termination signal ended the wait for another holder.
  bool Interrupted() const { return interrupted_; }

 private:
  // The folder that holds the lock file or the nested folder at depth.
  int Parent(std::size_t depth) const;

  // The names below the lock folder: the nested folders', then the lock file's.
  std::vector<std::string> names_;
  FileDescriptor folder_;
  std::vector<FileDescriptor> nested_;
  FileDescriptor fd_;
  std::string problem_;
  bool interrupted_ = false;
};

}  // namespace platform
