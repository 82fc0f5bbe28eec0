/*
 * Turns a database's parameter lines into the byte block an attach sends: one version byte, then
 * for each line an item made of code, length and value. Each line's name is trimmed, loses an
 * optional isc_dpb_ prefix and is looked up by its position in the client's parameter-name table.
 * The item code then decides whether the value goes in as raw text or as a four-byte little-endian
 * number.
 */
#include "sqllayer/database/database_parameter_block.h"

#include <ibase.h>

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "dbclient/text/blank_text.h"
#include "dbclient/dpb_parameter_names.h"
#include "dbclient/vd_errors.h"
#include "platform/ascii_case.h"

namespace sqllayer {

namespace {

constexpr std::string_view kPrefix = "isc_dpb_";

std::string Trimmed(std::string_view text) {
  std::string trimmed(text);
  dbclient::TrimInPlace(trimmed);
  return trimmed;
}

// The item code of a parameter name (1-83), or 0 for an unknown name.
int ItemCode(std::string_view name) {
  // Position i of the name table holds item code i + 1, so the table's first name is code 1.
  for (std::size_t i = 0; i < dbclient::DpbParameterNames.size(); ++i) {
    if (platform::EqualIgnoringCase(name, dbclient::DpbParameterNames[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool IsTextItem(int code) {
  return code == isc_dpb_user_name || code == isc_dpb_password || code == isc_dpb_lc_ctype ||
         code == isc_dpb_sql_role_name || code == isc_dpb_lc_messages;
}

bool IsNumberItem(int code) {
  return code == isc_dpb_num_buffers || code == isc_dpb_sql_dialect || code == isc_dpb_connect_timeout;
}

void AppendText(std::string& block, int code, std::string_view name, std::string_view value) {
  // The length sits in one byte after the code, so 255 is the most it can state; an empty value
  // makes a two-byte item.
  if (value.size() > 255) {
    throw std::invalid_argument("DPB value of " + std::string(name) + " is longer than 255 bytes");
  }
  block += static_cast<char>(code);
  block += static_cast<char>(value.size());
  block += value;
}

void AppendNumber(std::string& block, int code, std::string_view name, std::string_view value) {
  // Blanks around the digits are trimmed, but the digits must fill the rest: " 12 " gives 12,
  // while "12x" or an empty value throws.
  const std::string digits = Trimmed(value);
  int32_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw std::invalid_argument("DPB value of " + std::string(name) + " is not a 32-bit number: " +
                                std::string(value));
  }
  block += static_cast<char>(code);
  block += static_cast<char>(4);
  // Bytes go out lowest first and negatives keep their two's-complement bits: 75 is written as 75,
  // 0, 0, 0 and -1 as four 0xFF bytes.
  const auto bits = static_cast<uint32_t>(number);
  for (int shift = 0; shift < 32; shift += 8) block += static_cast<char>((bits >> shift) & 0xFF);
}

}  // namespace

std::string BuildDatabaseParameterBlock(const runtime::TStringList& params) {
  std::string block(1, static_cast<char>(isc_dpb_version1));
  for (const std::string& line : params) {
    if (dbclient::IsBlankText(line)) continue;
    const std::string_view text(line);
    const auto equals = text.find('=');
    const std::string given = Trimmed(text.substr(0, equals));
    // A line without "=" gives its item an empty value; only the first "=" splits, so a value may
    // itself contain "=".
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    std::string_view name = given;
    // The prefix is removed only when something follows it, so a bare "isc_dpb_" is looked up as
    // given and is reported as unknown.
    if (name.size() > kPrefix.size() && platform::EqualIgnoringCase(name.substr(0, kPrefix.size()), kPrefix)) {
      name.remove_prefix(kPrefix.size());
    }
    const int code = ItemCode(name);
    if (code == 0) dbclient::RaiseClientError(9, {std::string(given)});
    // Errors from here on use the table's spelling of the name, not the line's.
    const std::string canonical = dbclient::DpbParameterNames[static_cast<std::size_t>(code - 1)];
    if (IsTextItem(code)) {
      AppendText(block, code, canonical, value);
    } else if (IsNumberItem(code)) {
      AppendNumber(block, code, canonical, value);
    } else {
      dbclient::RaiseClientError(8, {canonical});
    }
  }
  // The attach takes the block's length as a 16-bit number.
  if (block.size() > 32767) throw std::invalid_argument("the database parameter block exceeds 32767 bytes");
  return block;
}

}  // namespace sqllayer
