// FormatStr: the format rules of format_text.h applied to five texts.
#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "udf/format_text.h"
#include "udf/thread_variables.h"
#include "udf/tovrik.h"

namespace {

// A null format or argument becomes an empty view. That is why a null format gives "" and null
// arguments format as empty texts.
std::string_view TextOrEmpty(const char* s) { return s ? std::string_view(s) : std::string_view(); }

}  // namespace

const char* FormatStr(const char* f, const char* a0, const char* a1, const char* a2,
                      const char* a3, const char* a4) {
  const std::array<std::string_view, 5> args{TextOrEmpty(a0), TextOrEmpty(a1), TextOrEmpty(a2),
                                             TextOrEmpty(a3), TextOrEmpty(a4)};
  std::string result;
  // An error from FormatText becomes "UDF exception: " followed by its message, and no partial
  // output is kept.
  try {
    result = tovrik::FormatText(TextOrEmpty(f), args);
  } catch (const std::exception& e) {
    try {
      result = std::string("UDF exception: ") + e.what();
    } catch (const std::exception&) {
      // If building the error text itself throws, the function returns null instead.
      return nullptr;
    }
  }
  // The result is copied into the calling thread's buffer, because the local string is destroyed
  // when the function returns.
  return tovrik::ReturnThreadText(result.c_str());
}
