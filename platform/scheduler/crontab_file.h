#pragma once
// A user's crontab, read and installed whole through the crontab command.
// The cron daemon need not run for either. An empty user name means the user
// running the program; another name is passed as "-u user", which the crontab
// command allows only to root. Failures throw SchedulerError carrying the
// crontab command's own text.
// The table is read with "crontab -e" and cat as the editor, which hands over
// its bytes unchanged ("crontab -l" lists a carriage return as "\r" and a
// backspace as "\b", which would change such lines once the table is
// installed again); it is installed with "crontab -".
#include <string>

namespace platform {

// The user's crontab, byte for byte; empty when the user has none.
std::string ReadCrontab(const std::string& user);

// Replaces the user's crontab by text. crontab checks the text first and
// keeps the old table when it refuses the new one.
void InstallCrontab(const std::string& user, const std::string& text);

}  // namespace platform
