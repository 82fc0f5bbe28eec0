/*
 * Turns a service component's name=value lines into the bytes of a service parameter block. Each
 * name is checked against SpbParameterNames and each value's length is checked before the item is
 * appended.
 */
#include "dbclient/service_parameter_block.h"

#include <algorithm>
#include <string_view>

#include "dbclient/text/blank_text.h"
#include "dbclient/too_long_text.h"
#include "dbclient/vd_errors.h"
#include "platform/ascii_case.h"

namespace dbclient {

// The codes are sent as they stand. accepted_in_spb marks the three names that are let through;
// the other names are listed so that they raise error 72 rather than 73.
const std::array<SpbParameter, 13> SpbParameterNames = {{
    {"user_name", 28, true},
    {"sys_user_name", 19, false},
    {"sys_user_name_enc", 31, false},
    {"password", 29, true},
    {"password_enc", 30, false},
    {"command_line", 105, false},
    {"db_name", 106, false},
    {"verbose", 107, false},
    {"options", 108, false},
    {"connect_timeout", 57, false},
    {"dummy_packet_interval", 58, false},
    {"sql_role_name", 60, true},
    {"instance_name", 75, false},
}};

namespace {

constexpr uint8_t kSpbVersion = 2;
constexpr std::string_view kSpbPrefix = "isc_spb_";
constexpr int kSpbConstantNotSupported = 72;
constexpr int kSpbConstantUnknown = 73;
// A value's length travels in one byte.
constexpr std::size_t kValueLimit = 255;

}  // namespace

std::string BuildParamsBlock(const runtime::TStringList& params) {
  std::string block{static_cast<char>(kSpbVersion), static_cast<char>(kSpbVersion)};
  for (const std::string& line : params) {
    std::size_t equals = line.find('=');
    // A line without "=" gets an empty name, so the blank test skips it before npos + 1 is ever
    // used.
    std::string name = equals == std::string::npos ? std::string() : line.substr(0, equals);
    if (IsBlankText(name)) continue;
    name = platform::AsciiLowerCase(std::move(name));
    // Case is folded before the prefix test, so "ISC_SPB_User_Name" becomes "user_name".
    // Surrounding blanks stay, so " user_name" is unknown.
    if (name.starts_with(kSpbPrefix)) name.erase(0, kSpbPrefix.size());
    std::string value = line.substr(equals + 1);

    auto parameter = std::find_if(SpbParameterNames.begin(), SpbParameterNames.end(),
                                  [&](const SpbParameter& p) { return name == p.name; });
    if (parameter == SpbParameterNames.end()) RaiseClientError(kSpbConstantUnknown);
    if (!parameter->accepted_in_spb) RaiseClientError(kSpbConstantNotSupported);
    if (value.size() > kValueLimit)
      throw EVdClientError(kSpbConstantNotSupported,
                           TooLongText("The value of \"" + name + "\"", "the service parameter block", value.size(),
                                       kValueLimit),
                           nullptr);
    // For example, "password=abc" appends the code 29, the length 3 and the bytes abc.
    block += static_cast<char>(parameter->code);
    block += static_cast<char>(value.size());
    block += value;
  }
  return block;
}

}  // namespace dbclient
