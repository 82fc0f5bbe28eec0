/*
 * Builds raw command-line text from split arguments and scans tokens back out of it:
 * JoinCommandLine quotes only the arguments that need it, and SplitFirstToken scans the first
 * token twice, once to size it and once to copy it.
 */
#include "app/cli/command_line_text.h"

namespace app {

namespace {

bool NeedsQuotes(const std::string& argument) {
  if (argument.empty()) return true;
  for (unsigned char c : argument)
    if (c <= 32 || c == '"') return true;
  return false;
}

void AppendQuoted(std::string& text, const std::string& argument) {
  text += '"';
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // A quote needs every backslash before it doubled plus one more to escape it: two backslashes
    // then a quote become five backslashes and the quote.
    if (c == '"') backslashes = backslashes * 2 + 1;
    text.append(backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  // Trailing backslashes are doubled so the closing quote stays a quote.
  text.append(backslashes * 2, '\\');
  text += '"';
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) {
    if (!text.empty()) text += ' ';
    if (NeedsQuotes(argument))
      AppendQuoted(text, argument);
    else
      text += argument;
  }
  return text;
}

size_t ScanCmdToken(std::string_view source, std::string* dest, size_t& count) {
  bool quoted = false;
  size_t position = 0;
  count = 0;
  for (; position < source.size(); ++position) {
    unsigned char c = source[position];
    if (c == 0 || (!quoted && c <= 32)) break;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (dest) *dest += static_cast<char>(c);
    ++count;
  }
  return position;
}

size_t SplitFirstToken(std::string_view text, std::string& first) {
  size_t count = 0;
  ScanCmdToken(text, nullptr, count);
  first.clear();
  first.reserve(count);
  size_t position = ScanCmdToken(text, &first, count);
  while (position < text.size()) {
    unsigned char c = text[position];
    // Only codes 1 to 32 are skipped, so a zero byte stops here too.
    if (c < 1 || c > 32) break;
    ++position;
  }
  return position;
}

}  // namespace app
