#pragma once
// Mail addresses as users type them: "Name <box@host>", "box@host", or a list
// of such entries separated by commas.
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The entries of an address list, separated by commas outside double quotes
// and angle brackets, trimmed of blanks; empty entries are dropped.
std::vector<std::string> SplitAddressList(std::string_view list);

// The mailbox of one entry: the text inside its angle brackets when it has
// them, otherwise the whole entry, trimmed of blanks.
std::string MailboxOf(std::string_view entry);

}  // namespace app
