#pragma once
// The log window of the file verbs ("/BACKUP", "/RESTORE"; app/shell/
// shell_verbs.h). Start-up installs it: with a display, each verb's run
// takes place in a log window of its own, titled "Log - " and the file, and
// the verb returns when the user has closed it; the main window is never
// shown. Without a display the verb learns that no window can be shown, and
// nothing runs.
namespace ui {

void InstallShellRunWindow();

}  // namespace ui
