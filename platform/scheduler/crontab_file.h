#pragma once
// A user's crontab, read and installed whole through the crontab command
// ("crontab -l", "crontab -"). The cron daemon need not run for either.
// An empty user name means the user running the program; another name is
// passed as "-u user", which the crontab command allows only to root.
// Failures throw SchedulerError carrying the crontab command's own text.
// Debian's "crontab -l" lists a carriage return as "\r" and a backspace as
// "\b"; such a byte in a line we did not write therefore comes back as those
// two characters once the table is installed again. Nothing else changes.
#include <string>

namespace platform {

// The user's crontab as "crontab -l" prints it; empty when the user has none.
std::string ReadCrontab(const std::string& user);

// Replaces the user's crontab by text. crontab checks the text first and
// keeps the old table when it refuses the new one.
void InstallCrontab(const std::string& user, const std::string& text);

}  // namespace platform
