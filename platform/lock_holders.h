#pragma once
// Who holds a lock: the processes that the system lists as holding an
// advisory lock (flock, or a record lock) on a file, for messages that say
// why a lock could not be had.
#include <string>

namespace platform {

// The processes other than this one that hold a lock on the file at path,
// each as: process 4242 ("flock") of user "mallory", joined by ", "; empty
// when the system names none (a lock of a process in another PID namespace,
// or one that was let go meanwhile).
std::string LockHolders(const std::string& path);

}  // namespace platform
