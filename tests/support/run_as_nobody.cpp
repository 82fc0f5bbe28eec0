#include "tests/support/run_as_nobody.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

namespace {

// Closes the descriptors the process marked close-on-exec, as starting a
// program would: the child is another user's process, and a file that a
// thread of the test held open meanwhile (a settings file with its shared
// lock, say) is not its to keep; it would hold that lock as long as it runs.
void DropCloseOnExecDescriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return;
  std::vector<int> marked;
  while (const dirent* entry = ::readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != ::dirfd(folder) && (::fcntl(fd, F_GETFD) & FD_CLOEXEC)) marked.push_back(fd);
  }
  ::closedir(folder);
  for (int fd : marked) ::close(fd);
}

}  // namespace

int RunAsNobody(const std::function<int()>& body) { return RunAsUser("nobody", body); }

int RunAsUser(const char* user, const std::function<int()>& body) {
  const passwd* account = ::getpwnam(user);
  if (!account) return 125;
  const uid_t uid = account->pw_uid;
  const gid_t gid = account->pw_gid;
  const pid_t child = ::fork();
  if (child < 0) return 125;
  if (child == 0) {
    DropCloseOnExecDescriptors();
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
    int result = 126;
    try {
      result = body();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 127;
  return WEXITSTATUS(status);
}

}  // namespace testsupport
