#include "app/tasks/settings_file.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "app/common/app_globals.h"
#include "app/common/unsafe_path.h"
#include "platform/ini_file.h"

namespace app {

namespace {

platform::IniFile SettingsFile() { return platform::IniFile(IniFileName); }

// Refuses a settings file that a user other than root and this process's
// user could change, itself or through a folder or link on its path: its
// tasks name the databases, repositories and passwords a run uses.
void RefuseUnsafeSettingsFile() {
  std::string problem = UnsafePathProblem(IniFileName, "the settings file", true);
  if (problem.empty()) return;
  // The refusal's reason follows the file's name and ends the sentence.
  problem.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(problem.front())));
  if (problem.ends_with('.')) problem.pop_back();
  throw ESettingsFileRefused(problem);
}

// The result of call on the settings file, whose refusal names it as ours.
template <typename Call>
auto OnSettingsFile(Call call) {
  RefuseUnsafeSettingsFile();
  try {
    return call(SettingsFile());
  } catch (const platform::IniFileRefused& refused) {
    throw ESettingsFileRefused(refused.Reason());
  } catch (const platform::IniFileLocked& locked) {
    throw EIniWriteError(IniFileName, locked.Reason());
  }
}

// Decimal numbers must fit a signed 32-bit integer; hexadecimal ones, taken
// as a bit pattern, up to 0xFFFFFFFF.
bool IsNonZeroInteger(std::string_view text, bool& non_zero) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("$")) {
    text.remove_prefix(1);
    base = 16;
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  const uint64_t limit = base == 16 ? 0xFFFFFFFFULL : (negative ? 2147483648ULL : 2147483647ULL);
  if (value > limit) return false;
  non_zero = value != 0;
  return true;
}

void Check(bool written) {
  if (!written) throw EIniWriteError(IniFileName, errno);
}

}  // namespace

EIniWriteError::EIniWriteError(const std::string& file_name, int error_code)
    : EIniWriteError(file_name, std::generic_category().message(error_code)) {}

EIniWriteError::EIniWriteError(const std::string& file_name, const std::string& reason)
    : std::runtime_error("Unable to write to " + file_name + ": " + reason) {}

ESettingsFileRefused::ESettingsFileRefused(const std::string& reason)
    : std::runtime_error("Cannot use the settings file \"" + IniFileName + "\": " + reason + ".") {}

bool IniTextIsTrue(const std::string& text) {
  bool non_zero = false;
  return IsNonZeroInteger(text, non_zero) && non_zero;
}

platform::IniValues ReadSettingsFile() {
  return OnSettingsFile([](const platform::IniFile& file) { return file.ReadAll(); });
}

std::string ReadIniString(const std::string& Section, const std::string& Key) {
  return ReadSettingsFile().Read(Section, Key);
}

bool ReadIniBool(const std::string& Section, const std::string& Key) {
  return IniTextIsTrue(ReadIniString(Section, Key));
}

void WriteIniString(const std::string& Section, const std::string& Key, const std::string& Value) {
  Check(OnSettingsFile([&](const platform::IniFile& file) { return file.Write(Section, Key, Value); }));
}

void WriteIniBool(const std::string& Section, const std::string& Key, bool Value) {
  WriteIniString(Section, Key, Value ? "1" : "0");
}

void EraseIniSection(const std::string& Section) {
  Check(OnSettingsFile([&](const platform::IniFile& file) { return file.EraseSection(Section); }));
}

bool IniSectionExists(const std::string& Section) { return ReadSettingsFile().SectionExists(Section); }

std::vector<std::string> ReadIniSectionNames() { return ReadSettingsFile().SectionNames(); }

bool CanWriteSettingsFile() {
  return OnSettingsFile([](const platform::IniFile& file) { return file.CanWrite(); });
}

}  // namespace app
