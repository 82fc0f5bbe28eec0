/*
 * Creates a system user named after the process id for crontab tests and removes it, with its
 * crontab, when the object goes. It reads and installs that user's crontab through the crontab
 * command.
 */
#include "tests/support/crontab_user.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/scheduler/run_program.h"

namespace testsupport {

namespace {

using platform::RunProgram;

// useradd and userdel fail while another process holds the password files' lock.
bool RunWithRetries(const std::vector<std::string>& argv) {
  // Up to 100 attempts 100 ms apart, which is about ten seconds of waiting in all.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (RunProgram(argv).exit_status == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void Remove(const std::string& name) {
  if (!::getpwnam(name.c_str())) return;
  // The result is ignored, because a user without a crontab makes this fail; the user is removed
  // either way.
  RunProgram({"crontab", "-u", name, "-r"});
  RunWithRetries({"userdel", name});
}

}  // namespace

CrontabUser::CrontabUser() : name_("vardeck-ct" + std::to_string(::getpid())) {
  // Removing first clears a user of the same name left behind by an earlier process with the same
  // id.
  Remove(name_);
  if (!RunWithRetries({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                       "/usr/sbin/nologin", name_})) {
    throw std::runtime_error("cannot create the test user " + name_ + " (the tests need root rights)");
  }
}

CrontabUser::~CrontabUser() { Remove(name_); }

std::string CrontabUser::Crontab() const {
  platform::ProgramResult result = RunProgram({"crontab", "-u", name_, "-l"});
  // A user without a crontab is reported as an empty table rather than as an error.
  if (result.exit_status != 0 && result.errors.starts_with("no crontab for ")) return {};
  if (result.exit_status != 0) throw std::runtime_error("crontab -l failed: " + result.errors);
  return result.output;
}

void CrontabUser::Install(const std::string& text) const {
  platform::ProgramResult result = RunProgram({"crontab", "-u", name_, "-"}, text);
  if (result.exit_status != 0) throw std::runtime_error("crontab refused the table: " + result.errors);
}

}  // namespace testsupport
