/*
 * Splits typed address lists into entries and picks the mailbox out of each. One scan tracks
 * double quotes and angle brackets to decide which commas separate entries.
 */
#include "app/mail/mail_address.h"

namespace app {

namespace {

std::string_view Trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SplitAddressList(std::string_view list) {
  std::vector<std::string> entries;
  bool quoted = false;
  bool bracketed = false;
  size_t start = 0;
  auto take = [&](size_t end) {
    std::string_view entry = Trimmed(list.substr(start, end - start));
    if (!entry.empty()) entries.emplace_back(entry);
    start = end + 1;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (quoted) {
      // A backslash inside quotes skips the next character, so an escaped quote does not end the
      // quoted part.
      if (c == '\\' && i + 1 < list.size()) ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '<') {
      bracketed = true;
    } else if (c == '>') {
      bracketed = false;
    } else if (c == ',' && !bracketed) {
      take(i);
    }
  }
  // The last entry has no comma after it and is taken here; an empty list gives no entries.
  take(list.size());
  return entries;
}

std::string MailboxOf(std::string_view entry) {
  // The last '<' is used, so for "a <b> <c@d>" the mailbox is "c@d".
  size_t open = entry.rfind('<');
  if (open != std::string_view::npos) {
    size_t close = entry.find('>', open);
    if (close != std::string_view::npos) return std::string(Trimmed(entry.substr(open + 1, close - open - 1)));
  }
  return std::string(Trimmed(entry));
}

}  // namespace app
