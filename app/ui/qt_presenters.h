#pragma once
// The window layer's presenters of the program's message box and beep
// (platform/message_box.h): a QMessageBox whose icon and buttons come from
// the MB_ flags and whose answer is the ID of the button pressed (a box with
// MB_SERVICE_NOTIFICATION comes to the front and stays on top), and the
// desktop's beep. Boxes are drawn on the application's thread: a call from
// another thread waits there while that thread shows the box; a beep from
// another thread is handed over without waiting. The first box or beep
// makes the application object when there is none yet (on the calling
// thread, which must then be the main thread); without a display, boxes
// keep their console form, and so do beeps.
class QWidget;

namespace ui {

// Installs both presenters; boxes get owner as their parent while it lives
// (none: boxes of their own).
void InstallQtPresenters(QWidget* owner = nullptr);

// Makes owner the parent of the boxes from now on.
void SetMessageBoxOwner(QWidget* owner);

// Restores the console forms (standard error, BEL).
void RemoveQtPresenters();

}  // namespace ui
