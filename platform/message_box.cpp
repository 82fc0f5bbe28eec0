/*
 * Routes message boxes and beeps to presenters installed at run time, falling back to standard
 * error and the terminal. One mutex guards both presenters. Callers copy the current presenter
 * under the lock and call the copy after letting go, so a slow box, or a presenter that installs
 * another one, neither blocks other callers nor deadlocks.
 */
#include "platform/message_box.h"
#include "platform/ascii_case.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::mutex presenter_lock;
MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}
BeepPresenter& Beeper() {
  static BeepPresenter beeper;
  return beeper;
}

struct Button {
  char key;
  const char* label;
  int id;
};

std::vector<Button> ButtonsOf(uint32_t flags) {
  // Only the low four bits choose the buttons, so icon and other flags do not matter here; any
  // other value, such as 2, shows OK alone.
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      return {{'o', "[O]K", IDOK}, {'c', "[C]ancel", IDCANCEL}};
    case MB_YESNOCANCEL:
      return {{'y', "[Y]es", IDYES}, {'n', "[N]o", IDNO}, {'c', "[C]ancel", IDCANCEL}};
    case MB_YESNO:
      return {{'y', "[Y]es", IDYES}, {'n', "[N]o", IDNO}};
    default:
      return {{'o', "[O]K", IDOK}};
  }
}

// Asks on the terminal until one of the buttons is chosen; at the end of the
// input the last button (the one that changes nothing) is the answer.
int AskOnTerminal(const std::vector<Button>& buttons) {
  for (;;) {
    for (size_t i = 0; i < buttons.size(); ++i)
      std::fprintf(stderr, "%s%s", i ? ", " : "", buttons[i].label);
    std::fprintf(stderr, "? ");
    std::string answer;
    if (!std::getline(std::cin, answer)) return buttons.back().id;
    // Only the first letter counts, matched without regard to case, so "yes" and "Y" both give
    // Yes; an empty or unmatched answer asks again.
    for (const Button& button : buttons)
      if (!answer.empty() && AsciiLower(answer[0]) == button.key) return button.id;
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
  return ConsoleMessageBox(caption, text, flags);
}

int ConsoleMessageBox(const std::string& caption, const std::string& text, uint32_t flags) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  const std::vector<Button> buttons = ButtonsOf(flags);
  // A box with OK alone needs no answer and returns at once, even on a terminal.
  if (buttons.size() == 1) return buttons.front().id;
  if (::isatty(STDIN_FILENO)) return AskOnTerminal(buttons);
  return buttons.back().id;
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> guard(presenter_lock);
  Presenter() = std::move(presenter);
}

void MessageBeep() {
  BeepPresenter beeper;
  {
    std::lock_guard<std::mutex> guard(presenter_lock);
    beeper = Beeper();
  }
  if (beeper)
    beeper();
  else
    ConsoleBeep();
}

void ConsoleBeep() {
  if (::isatty(STDERR_FILENO)) {
    static const char bell = '\a';
    // The result of the write is ignored: a beep that cannot be written is just not heard.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, &bell, 1);
  }
}

void SetBeepPresenter(BeepPresenter presenter) {
  std::lock_guard<std::mutex> guard(presenter_lock);
  Beeper() = std::move(presenter);
}

}  // namespace platform
