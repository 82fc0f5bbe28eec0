#include "platform/message_box.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex presenter_lock;
MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

int FirstButton(uint32_t flags) {
  switch (flags & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

}  // namespace

int MessageBox(const std::string& caption, const std::string& text, uint32_t flags) {
  MessageBoxPresenter presenter;
  {
    std::lock_guard<std::mutex> guard(presenter_lock);
    presenter = Presenter();
  }
  if (presenter) return presenter(caption, text, flags);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return FirstButton(flags);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> guard(presenter_lock);
  Presenter() = std::move(presenter);
}

void MessageBeep() {
  if (::isatty(STDERR_FILENO)) {
    static const char bell = '\a';
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, &bell, 1);
  }
}

}  // namespace platform
