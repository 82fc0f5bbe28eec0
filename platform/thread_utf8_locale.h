#pragma once
// For as long as it lives, the calling thread's C-library locale reads text
// as UTF-8 (the character set of its LC_CTYPE is UTF-8), whatever locale the
// process runs in; the thread's own locale is put back at the end. The
// program's text is UTF-8, and a library that converts it through the
// locale's character set would otherwise refuse every character beyond
// ASCII in the plain "C" locale that cron and most services start programs
// in. The database client library does so with the file name of a database
// it attaches to, in the character set of the locale its first attachment
// (to a database or a service manager) ran in, which it keeps. Where the
// system has no UTF-8 locale, nothing changes.
#include <locale.h>

namespace platform {

class ThreadUtf8Locale {
 public:
  ThreadUtf8Locale();
  ~ThreadUtf8Locale();
  ThreadUtf8Locale(const ThreadUtf8Locale&) = delete;
  ThreadUtf8Locale& operator=(const ThreadUtf8Locale&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = nullptr;
};

}  // namespace platform
