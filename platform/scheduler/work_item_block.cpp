/*
 * Writes and reads the marked block that holds one work item in a crontab: a begin line, one
 * comment line per field, the cron line and an end line. Texts are escaped so each stays on one
 * line, and the trigger uses one fixed text form. ParseWorkItemBlock takes the lines between the
 * markers and accepts the field lines in any order. It rebuilds the item only when every field
 * appears once, the item passes WorkItemFault, and the cron line is one that IsCronLineOf accepts
 * for it.
 */
#include "platform/scheduler/work_item_block.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "platform/scheduler/cron_line.h"
#include "platform/scheduler/scheduler_error.h"

namespace platform {

namespace {

// The escaped name follows these prefixes, so a name holding a line break still fits on the marker
// line.
constexpr std::string_view kBegin = "# BEGIN Vardeck work item: ";
constexpr std::string_view kEnd = "# END Vardeck work item: ";
constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The enum's order is the index into kKeys and into the parser's value table, and kFieldCount
// sizes both.
enum Field { kApplication, kParameters, kWorkingFolder, kComment, kAccount, kTrigger, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kKeys = {"Application", "Parameters", "Working folder",
                                                             "Comment",     "Account",    "Trigger"};

// A backslash is doubled, and control bytes and DEL become \xHH with upper-case digits, e.g. a tab
// becomes "\x09". Every other byte passes unchanged.
std::string Escape(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += hex[byte >> 4];
      escaped += hex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The byte of two hexadecimal digits, or nothing.
std::optional<char> HexByte(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // Exactly two hex digits must be read, in either letter case; anything else is no byte.
  if (digits.size() != 2 || error != std::errc{} || end != digits.data() + 2) return std::nullopt;
  return static_cast<char>(value);
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      plain += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      plain += '\\';
      i += 1;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexByte(text.substr(i + 2, 2))) {
      plain += *HexByte(text.substr(i + 2, 2));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return plain;
}

std::string FieldLine(Field field, std::string_view value) {
  std::string line = "# " + std::string(kKeys[field]) + ":";
  // An empty value gives the bare key, e.g. "# Comment:", which the parser reads back as an empty
  // value.
  if (!value.empty()) line += " " + std::string(value);
  return line + "\n";
}

std::string TriggerText(const WeeklyTrigger& trigger) {
  std::string days;
  for (size_t day = 0; day < kDayNames.size(); ++day) {
    if (trigger.days_of_the_week & (1u << day)) {
      if (!days.empty()) days += ',';
      days += kDayNames[day];
    }
  }
  char when[64];
  // E.g. days 0x22 at 7:05 give "weekly on Mon,Fri at 07:05 from " followed by the date as
  // YYYY-MM-DD.
  std::snprintf(when, sizeof when, " at %02d:%02d from %04d-%02d-%02d", trigger.start_hour, trigger.start_minute,
                trigger.begin_year, trigger.begin_month, trigger.begin_day);
  return "weekly on " + days + when;
}

// Reads the trigger in exactly the form TriggerText writes.
std::optional<WeeklyTrigger> ReadTrigger(const std::string& text) {
  constexpr std::string_view prefix = "weekly on ";
  // The search for " at " starts after the prefix; the day list lies between the two.
  size_t at = text.find(" at ", prefix.size());
  if (!text.starts_with(prefix) || at == std::string::npos) return std::nullopt;
  WeeklyTrigger trigger;
  std::string_view days(text.data() + prefix.size(), at - prefix.size());
  // Each comma-separated token must be a short day name, so "Mon,,Fri" is refused. An empty list
  // gives no days, which WorkItemFault refuses later.
  while (!days.empty()) {
    size_t comma = days.find(',');
    std::string_view day = days.substr(0, comma);
    size_t index = 0;
    while (index < kDayNames.size() && day != kDayNames[index]) ++index;
    if (index == kDayNames.size()) return std::nullopt;
    trigger.days_of_the_week |= static_cast<uint16_t>(1u << index);
    days = comma == std::string_view::npos ? std::string_view() : days.substr(comma + 1);
  }
  char rest = 0;
  // The trailing %c catches text after the date: a count of 6 means extra text, and fewer means a
  // field is missing.
  if (std::sscanf(text.c_str() + at, " at %2d:%2d from %4d-%2d-%2d%c", &trigger.start_hour, &trigger.start_minute,
                  &trigger.begin_year, &trigger.begin_month, &trigger.begin_day, &rest) != 5) {
    return std::nullopt;
  }
  // Writing the trigger back and comparing refuses every other spelling sscanf accepts, such as
  // "at 7:5", "Fri,Mon", "Mon,Mon" or a trailing comma.
  if (TriggerText(trigger) != text) return std::nullopt;
  return trigger;
}

ParsedBlock Fault(std::string text) { return ParsedBlock{std::nullopt, std::move(text)}; }

}  // namespace

std::optional<BlockMarker> ReadBlockMarker(std::string_view line) {
  BlockMarker marker;
  std::string_view name;
  if (line.starts_with(kBegin)) {
    marker.begins = true;
    name = line.substr(kBegin.size());
  } else if (line.starts_with(kEnd)) {
    name = line.substr(kEnd.size());
  } else {
    return std::nullopt;
  }
  // A damaged name throws at once and refuses the whole table, while a damaged field line only
  // marks its block faulty.
  std::optional<std::string> plain = Unescape(name);
  if (!plain) {
    throw SchedulerError("The crontab cannot be read: the work-item name in this line is damaged: " +
                         std::string(line));
  }
  marker.name = std::move(*plain);
  return marker;
}

std::string RenderWorkItemBlock(const WorkItem& item) {
  std::string block = std::string(kBegin) + Escape(item.name) + "\n";
  block += FieldLine(kApplication, Escape(item.application));
  block += FieldLine(kParameters, Escape(item.parameters));
  block += FieldLine(kWorkingFolder, Escape(item.working_directory));
  block += FieldLine(kComment, Escape(item.comment));
  block += FieldLine(kAccount, Escape(item.account));
  block += FieldLine(kTrigger, TriggerText(item.trigger));
  // CronLine writes the line with the begin-date test and doubled backslashes; the parser also
  // accepts the other spellings IsCronLineOf tries.
  block += CronLine(item) + "\n";
  block += std::string(kEnd) + Escape(item.name) + "\n";
  return block;
}

ParsedBlock ParseWorkItemBlock(const std::string& name, const std::vector<std::string_view>& lines) {
  std::array<std::optional<std::string>, kFieldCount> values;
  std::optional<std::string_view> cron_line;
  for (std::string_view line : lines) {
    // Any line not starting with '#' counts as the cron line, so an empty line inside a block
    // becomes a second cron line or fails the match.
    if (!line.starts_with('#')) {
      if (cron_line) return Fault("it has two cron lines");
      cron_line = line;
      continue;
    }
    size_t field = 0;
    std::string_view value;
    // A key matches as the whole line "# Key:" or as "# Key: " before a value; "# Comment:x"
    // matches no key.
    for (; field < kFieldCount; ++field) {
      std::string key = "# " + std::string(kKeys[field]) + ":";
      if (line == key) break;
      if (line.starts_with(key + " ")) {
        value = line.substr(key.size() + 1);
        break;
      }
    }
    if (field == kFieldCount) return Fault("it holds an unknown line: " + std::string(line));
    if (values[field]) return Fault("it has two " + std::string(kKeys[field]) + " lines");
    values[field] = Unescape(value);
    if (!values[field]) return Fault("its " + std::string(kKeys[field]) + " line is damaged");
  }
  for (size_t field = 0; field < kFieldCount; ++field) {
    // The fault names the first missing field in kKeys order.
    if (!values[field]) return Fault("it has no " + std::string(kKeys[field]) + " line");
  }
  if (!cron_line) return Fault("it has no cron line");

  WorkItem item;
  // The name comes from the begin marker, not from any field line.
  item.name = name;
  item.application = *values[kApplication];
  item.parameters = *values[kParameters];
  item.working_directory = *values[kWorkingFolder];
  item.comment = *values[kComment];
  item.account = *values[kAccount];
  std::optional<WeeklyTrigger> trigger = ReadTrigger(*values[kTrigger]);
  if (!trigger) return Fault("its Trigger line is damaged");
  item.trigger = *trigger;
  // A block edited by hand can still name no day or an impossible date; it is then read as faulty,
  // not as an item.
  if (std::string fault = WorkItemFault(item); !fault.empty()) return Fault(fault);
  // The match is checked against the rebuilt item, so a field line changed without its cron line,
  // or the reverse, makes the block faulty.
  if (!IsCronLineOf(*cron_line, item)) return Fault("its cron line does not match its settings");
  return ParsedBlock{item, {}};
}

}  // namespace platform
