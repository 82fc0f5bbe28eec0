#include "platform/scheduler/cron_line.h"

#include <cstdio>

namespace platform {

namespace {

// Bytes that cannot stand in the line as they are: a line break ends the
// line, and "crontab -l" lists a carriage return and a backspace as "\r" and
// "\b", so they would not survive the next change of the table. The command
// makes them in shell variables and puts those in their place.
struct SpecialByte {
  char byte;
  const char* variable;
  const char* printf_escape;
};
constexpr SpecialByte kSpecialBytes[] = {{'\n', "nl", "\\n"}, {'\r', "cr", "\\r"}, {'\b', "bs", "\\b"}};

const SpecialByte* Special(char c) {
  for (const SpecialByte& special : kSpecialBytes) {
    if (special.byte == c) return &special;
  }
  return nullptr;
}

// nl=$(printf '\nx'); nl=${nl\%x};  for each special byte in the fields.
std::string Prelude(const WorkItem& item) {
  std::string prelude;
  for (const SpecialByte& special : kSpecialBytes) {
    for (const std::string* field : {&item.application, &item.parameters, &item.working_directory}) {
      if (field->find(special.byte) == std::string::npos) continue;
      const std::string name = special.variable;
      prelude += name + "=$(printf '" + special.printf_escape + "x'); " + name + "=${" + name + "\\%x}; ";
      break;
    }
  }
  return prelude;
}

// How a line spells the backslashes of its fields.
enum class Backslashes { Doubled, AsTheyAre };

std::string ShellWord(const std::string& text, Backslashes backslashes) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\\' && backslashes == Backslashes::Doubled) {
      word += "\\\\";
    } else if (c == '\'') {
      word += "'\\''";
    } else if (c == '%') {
      word += "'\\%'";
    } else if (const SpecialByte* special = Special(c)) {
      word += "'\"$" + std::string(special->variable) + "\"'";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string Weekdays(uint16_t days) {
  std::string list;
  for (int day = 0; day < 7; ++day) {
    if (days & (1u << day)) {
      if (!list.empty()) list += ',';
      list += std::to_string(day);
    }
  }
  return list;
}

std::string Line(const WorkItem& item, bool begin_test, Backslashes backslashes) {
  const WeeklyTrigger& trigger = item.trigger;
  std::string line = std::to_string(trigger.start_minute) + " " + std::to_string(trigger.start_hour) + " * * " +
                     Weekdays(trigger.days_of_the_week) + " ";
  line += Prelude(item);
  if (begin_test) {
    char begin[16];
    std::snprintf(begin, sizeof begin, "%04d%02d%02d", trigger.begin_year, trigger.begin_month, trigger.begin_day);
    line += "[ \"$(date +\\%Y\\%m\\%d)\" -ge " + std::string(begin) + " ] && ";
  }
  if (!item.working_directory.empty()) {
    const std::string& folder = item.working_directory;
    line += "cd " + ShellWord(folder.starts_with('/') ? folder : "./" + folder, backslashes) + " && ";
  }
  const std::string& application = item.application;
  line += "exec " + ShellWord(application.starts_with('-') ? "./" + application : application, backslashes);
  if (!item.parameters.empty()) line += " " + ShellWord(item.parameters, backslashes);
  return line;
}

}  // namespace

std::string CronLine(const WorkItem& item) { return Line(item, true, Backslashes::Doubled); }

bool IsCronLineOf(std::string_view line, const WorkItem& item) {
  for (const bool begin_test : {true, false}) {
    for (const Backslashes backslashes : {Backslashes::Doubled, Backslashes::AsTheyAre}) {
      if (line == Line(item, begin_test, backslashes)) return true;
    }
  }
  return false;
}

}  // namespace platform
