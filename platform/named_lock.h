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
// started while it is held do not inherit it. A lock let go leaves nothing
// behind: its file and the folders it leaves empty, the user's lock folder
// too, are removed (a lock of a process that was killed stays until the
// next holder of the name lets go).
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"

namespace platform {

class NamedLock {
 public:
  // Tries once, without waiting, to take the lock called name.
  explicit NamedLock(std::string_view name);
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

 private:
  std::string folder_;
  FileDescriptor fd_;
  std::string path_;
  std::string problem_;
};

}  // namespace platform
