// The command line's switch matching and raw text, on arbitrary arguments.
//
// Input: the program's arguments, program path first, separated by zero
// bytes (an argument cannot hold one). Parameters are counted up to the first
// empty one; a switch is found at the first parameter that is it, and only
// there. The raw command line scans back into its first token and a tail
// that is the other arguments as typed (when the path holds no double
// quote, whose escape the scan does not read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/command_line_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr const char* kSwitches[] = {"?",           "HELP",         "ERROR",    "CREATESCHEDULE", "CREATESCHEDULE2",
                                     "DELETESCHEDULE", "SHOWSCHEDULE", "MAILPASSWORD", "MAILTEST", "EXPLORER",
                                     "BACKUP",      "RESTORE",      "elevated"};

void CheckSwitch(std::string_view name) {
  const int index = app::CmdSwitchIndex(name);
  FUZZ_CHECK(app::HasCmdSwitch(name) == (index >= 0));
  FUZZ_CHECK(index == -1 || (index >= 1 && index <= app::ParamCount() && app::ParamIsSwitch(index, name)));
  for (int i = 1; i <= app::ParamCount() && (index == -1 || i < index); ++i) FUZZ_CHECK(!app::ParamIsSwitch(i, name));
  FUZZ_CHECK(!app::ParamIsSwitch(0, name) && !app::ParamIsSwitch(app::ParamCount() + 1, name));
}

void CheckRawText(const std::vector<std::string>& arguments) {
  const std::string text = app::JoinCommandLine(arguments);
  size_t counted = 0;
  const size_t end = app::ScanCmdToken(text, nullptr, counted);
  std::string token;
  size_t count = 0;
  FUZZ_CHECK(app::ScanCmdToken(text, &token, count) == end && count == counted && token.size() == count);
  FUZZ_CHECK(end <= text.size() && token.find('"') == std::string::npos);

  std::string first;
  const size_t rest = app::SplitFirstToken(text, first);
  FUZZ_CHECK(first == token && rest >= end && rest <= text.size());
  if (arguments.front().find('"') != std::string::npos) return;
  const std::vector<std::string> others(arguments.begin() + 1, arguments.end());
  FUZZ_CHECK(text.substr(rest) == app::JoinCommandLine(others));
  FUZZ_CHECK(app::GetCommandLineTail() == app::JoinCommandLine(others));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  std::vector<std::string> arguments{input.Field('\0')};
  while (!input.Empty()) arguments.push_back(input.Field('\0'));
  app::SetCommandLine(arguments);

  const int count = app::ParamCount();
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) < arguments.size());
  for (int i = 0; i <= count + 1; ++i)
    FUZZ_CHECK(app::ParamStr(i) == (i <= count ? arguments[static_cast<size_t>(i)] : std::string()));
  if (static_cast<size_t>(count) + 1 < arguments.size()) FUZZ_CHECK(arguments[static_cast<size_t>(count) + 1].empty());

  for (const char* name : kSwitches) CheckSwitch(name);
  if (count >= 1 && arguments[1].size() > 1) CheckSwitch(std::string_view(arguments[1]).substr(1));
  CheckRawText(arguments);
  return 0;
}
