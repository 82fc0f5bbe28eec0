#pragma once
// Runs a step of a test in a forked child that has dropped to the user
// "nobody" (or another account), so that file permissions apply although the
// tests run as root.
#include <functional>

namespace testsupport {

// The child's exit code: body's result, or 125 when the child could not
// become "nobody", 126 when body threw, 127 when the child did not exit.
int RunAsNobody(const std::function<int()>& body);
// The same as the account `user`, with its own group.
int RunAsUser(const char* user, const std::function<int()>& body);

}  // namespace testsupport
