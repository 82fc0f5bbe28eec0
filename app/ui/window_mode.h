#pragma once
// Window mode: the program started without a command.
namespace ui {

// With a display: the application titled "Vardeck", the main window, the log
// window created hidden, and the event loop until the main window closes.
// Without one: a line on standard error saying that the main window needs a
// display.
void RunMainWindow();

}  // namespace ui
