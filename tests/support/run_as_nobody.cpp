#include "tests/support/run_as_nobody.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int RunAsNobody(const std::function<int()>& body) { return RunAsUser("nobody", body); }

int RunAsUser(const char* user, const std::function<int()>& body) {
  const passwd* account = ::getpwnam(user);
  if (!account) return 125;
  const uid_t uid = account->pw_uid;
  const gid_t gid = account->pw_gid;
  const pid_t child = ::fork();
  if (child < 0) return 125;
  if (child == 0) {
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
