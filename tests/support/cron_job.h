#pragma once
// A crontab's job lines as cron reads and runs them, so that tests can run
// an installed job the way cron would: its command through sh -c, with the
// input that cron feeds it.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CronCommand {
  std::string command;  // what cron hands to the shell
  std::string input;    // what cron feeds the command on standard input
};

// The job lines of a crontab: neither comments, blank lines nor environment lines.
std::vector<std::string> JobLines(const std::string& crontab);

// Cron's reading of a user's job line: five time fields separated by blanks
// or tabs, then the command up to the line's end. Before running it, cron
// cuts the command at the first % that no backslash escapes, turns the %s
// after it into line breaks for the command's input, and drops the escaping
// backslash of "\%" and of "\\" (which then escapes nothing after it); a
// backslash before any other character stays. (Seen with the cron daemon of
// Debian 12, cron 3.0pl1-162: "a\\b" reached sh -c as "a\b".)
CronCommand AsCronTakesIt(const std::string& line);

// Words separated by zero bytes, as a test program writes its arguments with
// printf '%s\0' "$@".
std::vector<std::string> ZeroSeparatedWords(const std::filesystem::path& file);

}  // namespace testsupport
