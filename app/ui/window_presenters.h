#pragma once
// With a display the windows draw what the engine shows: its message boxes
// and beep (app/ui/qt_presenters.h) and the editor of scheduled jobs (our
// dialog instead of the printout). Without one the console forms stay. The
// application object is made only when something is drawn, so a command
// that shows nothing, such as a scheduled backup run, never creates it.
namespace ui {

// When a display answers, installs presenters that create the application
// object with the first box, beep or editor and then draw it; when the
// object exists already, installs the window forms at once. False (and
// nothing changed) without a display. Call it on the main thread.
bool InstallWindowPresenters();

}  // namespace ui
