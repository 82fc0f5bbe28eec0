/*
 * Runs the crontab command on one user's table. CrontabCommand builds the argument list,
 * RunCrontab turns a program that cannot be started into SchedulerError, and Failure picks the
 * text for a nonzero exit. ReadCrontab reads the table through "-e" with cat as the editor, so
 * standard output carries the table's bytes, while InstallCrontab feeds the new text on standard
 * input to "crontab -".
 */
#include "platform/scheduler/crontab_file.h"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/scheduler/run_program.h"
#include "platform/scheduler/scheduler_error.h"

namespace platform {

namespace {

std::vector<std::string> CrontabCommand(const std::string& user, const char* action) {
  std::vector<std::string> argv{"crontab"};
  // "-u user" goes before the action; with an empty user the command works on the caller's own
  // table.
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
  // Only trailing line breaks, carriage returns and spaces are cut, so the quoted message ends on
  // its text.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::string Failure(const ProgramResult& result) {
  std::string text = Trimmed(result.errors);
  // A silent failure still gets a message, e.g. "crontab ended with exit status 1".
  if (text.empty()) text = "crontab ended with exit status " + std::to_string(result.exit_status);
  return text;
}

}  // namespace

std::string ReadCrontab(const std::string& user) {
  // Both VISUAL and EDITOR are set, so cat is the editor whichever of the two crontab consults.
  std::vector<std::string> argv{"env", "VISUAL=/bin/cat", "EDITOR=/bin/cat"};
  for (std::string& word : CrontabCommand(user, "-e")) argv.push_back(std::move(word));
  ProgramResult result = RunCrontab(argv, {});
  // The exit status is checked first, so a crontab failure throws before the "no crontab" text is
  // looked at.
  if (result.exit_status != 0) throw SchedulerError("Cannot read the crontab: " + Failure(result));
  // Without a table the editor is shown a sample text instead.
  if (result.errors.starts_with("no crontab for ")) return {};
  return result.output;
}

void InstallCrontab(const std::string& user, const std::string& text) {
  ProgramResult result = RunCrontab(CrontabCommand(user, "-"), text);
  if (result.exit_status != 0) throw SchedulerError("Cannot install the crontab: " + Failure(result));
}

}  // namespace platform
