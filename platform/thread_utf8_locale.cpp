/*
 * Switches the thread to a C.UTF-8 ctype locale and, on destruction, back to its previous one, but
 * only if newlocale succeeded.
 */
#include "platform/thread_utf8_locale.h"

namespace platform {

ThreadUtf8Locale::ThreadUtf8Locale() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
  if (utf8_) before_ = ::uselocale(utf8_);
}

ThreadUtf8Locale::~ThreadUtf8Locale() {
  if (!utf8_) return;
  ::uselocale(before_);
  ::freelocale(utf8_);
}

}  // namespace platform
