#pragma once
// Whether windows can be drawn, and the one application object that draws
// them. Qt ends a process that cannot reach its display, so nothing creates
// the application object without asking here first. Scheduled runs have no
// display and never get one.
class QApplication;

namespace ui {

// True when an X display answers: DISPLAY names a server that accepts our
// connection (its authorisation included). A Wayland session offers the same
// through its X server.
bool DisplayPresent();

// The application object, created on the first call when a display is
// present (the calling thread, which must be the main thread, becomes the
// GUI thread) or taken over when the process made one itself, as tests do.
// Null without a display: the caller falls back to its console form.
QApplication* EnsureApplication();

}  // namespace ui
