#include "platform/scheduler/crontab_file.h"

#include <system_error>
#include <vector>

#include "platform/scheduler/run_program.h"
#include "platform/scheduler/scheduler_error.h"

namespace platform {

namespace {

std::vector<std::string> CrontabCommand(const std::string& user, const char* action) {
  std::vector<std::string> argv{"crontab"};
  if (!user.empty()) {
    argv.push_back("-u");
    argv.push_back(user);
  }
  argv.push_back(action);
  return argv;
}

ProgramResult RunCrontab(const std::vector<std::string>& argv, const std::string& input) {
  try {
    return RunProgram(argv, input);
  } catch (const std::system_error& error) {
    throw SchedulerError("Cannot run crontab: " + error.code().message());
  }
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::string Failure(const ProgramResult& result) {
  std::string text = Trimmed(result.errors);
  if (text.empty()) text = "crontab ended with exit status " + std::to_string(result.exit_status);
  return text;
}

}  // namespace

std::string ReadCrontab(const std::string& user) {
  ProgramResult result = RunCrontab(CrontabCommand(user, "-l"), {});
  if (result.exit_status == 0) return result.output;
  if (result.errors.starts_with("no crontab for ")) return {};
  throw SchedulerError("Cannot read the crontab: " + Failure(result));
}

void InstallCrontab(const std::string& user, const std::string& text) {
  ProgramResult result = RunCrontab(CrontabCommand(user, "-"), text);
  if (result.exit_status != 0) throw SchedulerError("Cannot install the crontab: " + Failure(result));
}

}  // namespace platform
