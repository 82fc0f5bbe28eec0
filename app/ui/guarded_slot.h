#pragma once
// Errors never cross Qt's event loop: a handler wrapped here that raises has
// its error shown in the program's error box (the message, caption
// "Vardeck", error icon), as the window loop shows the errors of handlers,
// and the window stays as it was.
#include <functional>
#include <utility>

namespace ui {

// Runs handler; an error that leaves it is shown in the error box.
void RunGuarded(const std::function<void()>& handler);

// handler wrapped for connect(): any arguments pass through to it.
template <class Handler>
auto Guarded(Handler handler) {
  return [handler = std::move(handler)](auto&&... args) {
    RunGuarded([&] { handler(std::forward<decltype(args)>(args)...); });
  };
}

}  // namespace ui
