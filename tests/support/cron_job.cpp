/*
 * Picks the job lines out of a crontab, splits a job line into the command and input that cron
 * takes from it, and reads zero-separated words from a file.
 */
#include "tests/support/cron_job.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::vector<std::string> JobLines(const std::string& crontab) {
  std::vector<std::string> jobs;
  std::istringstream lines(crontab);
  for (std::string line; std::getline(lines, line);) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // An '=' before the first blank marks an environment line. "PATH=/bin" is skipped and "* * * *
    // * a=1 b" is kept. A line with no blank at all is skipped when it holds any '='.
    if (line.find('=') != std::string::npos && line.find('=') < line.find_first_of(" \t")) continue;
    jobs.push_back(line);
  }
  return jobs;
}

CronCommand AsCronTakesIt(const std::string& line) {
  size_t at = 0;
  // Each round skips the blanks before a field and then the field itself, leaving at on the blank
  // after the fifth field.
  for (int field = 0; field < 5; ++field) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
  }
  at = line.find_first_not_of(" \t", at);
  std::string raw = line.substr(at);

  CronCommand cron;
  bool escaped = false;
  size_t i = 0;
  for (; i < raw.size(); ++i) {
    char c = raw[i];
    if (escaped) {
      escaped = false;
      // The backslash has already been appended, so it is taken back before % or a backslash. For
      // example, "a\%b%x%y" gives the command "a%b" and the input "x\ny".
      if (c == '%' || c == '\\') cron.command.pop_back();
      cron.command += c;
      continue;
    }
    if (c == '\\') escaped = true;
    if (c == '%') break;
    cron.command += c;
  }
  if (i < raw.size()) {
    cron.input = raw.substr(i + 1);
    for (char& c : cron.input) {
      if (c == '%') c = '\n';
    }
  }
  return cron;
}

std::vector<std::string> ZeroSeparatedWords(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> words;
  // A trailing zero byte yields no empty last word, and an empty or missing file yields no words.
  for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
  return words;
}

}  // namespace testsupport
