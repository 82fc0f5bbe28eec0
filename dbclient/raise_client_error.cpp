/*
 * Turns a client error code into an EVdClientError whose text is the code's format from
 * ClientErrorTexts, filled in by FormatText. FormatText walks the format once, copying plain
 * characters and replacing each placeholder with the next argument, which must be of the matching
 * kind.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dbclient/client_error_texts.h"
#include "dbclient/vd_errors.h"

namespace dbclient {

namespace {

// Fills the %s, %d, %.8x and %% placeholders of `format` with `args`.
std::string FormatText(const char* format, std::initializer_list<ClientErrorArg> args) {
  std::string result;
  auto next = args.begin();
  auto take = [&](bool number) -> const ClientErrorArg& {
    // A missing argument, or text where a number is due (or the reverse), throws invalid_argument
    // naming the format.
    if (next == args.end() || next->IsNumber() != number)
      throw std::invalid_argument(std::string("Format '") + format +
                                  "' invalid or incompatible with argument");
    return *next++;
  };
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      result += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      result += '%';
    } else if (*p == 's') {
      result += take(false).Text();
    } else if (*p == 'd') {
      result += std::to_string(take(true).Number());
    } else if (std::string_view(p).starts_with(".8x")) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.8x", static_cast<unsigned>(take(true).Number()));
      result += digits;
      p += 2;
    } else {
      throw std::invalid_argument(std::string("Format '") + format + "' invalid");
    }
  }
  return result;
}

}  // namespace

void RaiseClientError(int code, std::initializer_list<ClientErrorArg> args) {
  if (code < 0 || code >= static_cast<int>(kClientErrorCount))
    throw std::out_of_range("client error code " + std::to_string(code) + " has no text");
  std::string text = FormatText(ClientErrorTexts[static_cast<std::size_t>(code)], args);
  throw EVdClientError(code, std::move(text), nullptr);
}

}  // namespace dbclient
