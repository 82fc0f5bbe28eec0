/*
 * Raises the calling thread's status vector as an EVdServerError carrying its SQL code and up to
 * two texts. Bit 4 of ReadErrorMessageParts asks for the SQL code's interpretation and bit 2 for
 * the server's messages. Each message is shaped into one line ending in a full stop and CR LF.
 */
#include <cstring>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "platform/ascii_case.h"

namespace dbclient {

namespace {

constexpr std::size_t kWorkBufferSize = 20480;
constexpr short kSqlTextBufferLength = 1024;

std::string TextUpToZero(const std::string& buffer) {
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

void CapitaliseFirstLetter(std::string& text) {
  if (!text.empty()) text.front() = platform::AsciiUpper(text.front());
}

// The text without its backslash-n pairs, in one pass over the text as given.
std::string WithoutBackslashN(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops the two characters backslash and n, not a newline character, so the text a, backslash,
    // n, b gives "ab".
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      ++i;
      continue;
    }
    result += text[i];
  }
  return result;
}

// A non-empty line with a capital first letter, a final "." and CR LF.
std::string ShapedLine(std::string line) {
  if (line.empty()) return line;
  CapitaliseFirstLetter(line);
  if (line.back() != '.') line += '.';
  return line + "\r\n";
}

}  // namespace

void RaiseStatusError(IClientLibrary& library, const runtime::TComponent* raiser) {
  ISC_STATUS* status_vector = CurrentStatusVector();
  uint8_t parts = ReadErrorMessageParts();
  ISC_LONG sql_code = library.isc_sqlcode(status_vector);

  std::string sql_text;
  std::string server_text;
  std::string buffer(kWorkBufferSize, '\0');
  if (parts & 4) {
    library.isc_sql_interprete(static_cast<short>(sql_code), buffer.data(), kSqlTextBufferLength);
    sql_text = ShapedLine(WithoutBackslashN(TextUpToZero(buffer)));
  }
  if (parts & 2) {
    ISC_STATUS* cursor = status_vector;
    while (true) {
      // Cleared before each call so that TextUpToZero stops at the end of this message, not at the
      // leftovers of a longer earlier one.
      buffer.assign(kWorkBufferSize, '\0');
      // isc_interprete moves cursor past the message it formats and returns zero or less once the
      // vector holds no more.
      if (library.isc_interprete(buffer.data(), &cursor) <= 0) break;
      server_text += ShapedLine(TextUpToZero(buffer));
    }
  }
  throw EVdServerError(sql_code, raiser, std::move(sql_text), std::move(server_text));
}

}  // namespace dbclient
