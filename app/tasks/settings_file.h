#pragma once
// Single values of the settings file (the file at IniFileName, see
// app/common/app_globals.h), read and written one at a time with the rules of
// platform/ini_file.h. Reading never fails: a missing file, section or key
// reads as empty text or false; a lock that another process holds on the file
// delays a read a moment at most. Every failed write raises EIniWriteError,
// also one whose lock another process held beyond the write's wait.
// A settings file that is no INI file (not a regular file, or too large),
// or that a user other than root and this process's user could change
// (app/common/unsafe_path.h), raises ESettingsFileRefused from every call,
// reads and writes alike.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace app {

// "Unable to write to <settings file path>: <the system's text for error_code>"
// (or the reason given, such as "its lock is held by process 4242 ("flock")
// of user "mallory"").
class EIniWriteError : public std::runtime_error {
 public:
  EIniWriteError(const std::string& file_name, int error_code);
  EIniWriteError(const std::string& file_name, const std::string& reason);
};

// "Cannot use the settings file "<settings file path>": <reason>.", the reason
// being "it is not a regular file", "it is larger than 4 MiB", or why another
// user could change it with the mend ("unsafe file "<file>": other users may
// write to it (mode 0666) and could change it. Mend it with chmod o-w
// "<file>"").
class ESettingsFileRefused : public std::runtime_error {
 public:
  explicit ESettingsFileRefused(const std::string& reason);
};

// A Boolean value's text read as an integer (decimal, or hexadecimal after
// "$", "0x" or "0X", with an optional sign): true when it is a number other
// than 0; text that is not a number is false.
bool IniTextIsTrue(const std::string& text);

// Every value of the settings file, read once.
platform::IniValues ReadSettingsFile();

std::string ReadIniString(const std::string& Section, const std::string& Key);
bool ReadIniBool(const std::string& Section, const std::string& Key);
// Writes create the settings file and the section when missing.
void WriteIniString(const std::string& Section, const std::string& Key, const std::string& Value);
// Writes "1" for true and "0" for false.
void WriteIniBool(const std::string& Section, const std::string& Key, bool Value);
// Removes the section with all its keys; a missing section is no error.
void EraseIniSection(const std::string& Section);
// True when the section holds at least one key.
bool IniSectionExists(const std::string& Section);
// Every section name in file order.
std::vector<std::string> ReadIniSectionNames();
// True when writes could change the settings file (platform::IniFile::CanWrite),
// which is created empty when missing; false with errno telling why.
bool CanWriteSettingsFile();

}  // namespace app
