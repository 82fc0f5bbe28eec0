#pragma once
// Window mode: the program started without a command.
namespace app {

// Runs the main window until it closes. This build has no main window: it
// says so in a message box.
void RunMainWindow();

}  // namespace app
