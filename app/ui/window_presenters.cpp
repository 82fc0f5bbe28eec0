/*
 * Swaps the console presenters for window forms. If an application object exists, the swap happens
 * at once. Otherwise, with a display, one-shot presenters make the swap on first use and then call
 * the public entry again, so the request reaches the Qt presenter that is now installed.
 */
#include "app/ui/window_presenters.h"

#include <QCoreApplication>

#include "app/ui/display.h"
#include "app/ui/qt_presenters.h"
#include "app/ui/work_item_dialog.h"
#include "platform/message_box.h"
#include "platform/scheduler/work_item_editor.h"

namespace ui {

namespace {

// Puts the window forms in place of the first-use presenters.
void UseWindows() {
  EnsureApplication();
  InstallQtPresenters();
  platform::SetWorkItemEditor(EditWorkItemInDialog);
}

}  // namespace

bool InstallWindowPresenters() {
  // With the application object already made, nothing has to be delayed.
  if (QCoreApplication::instance() != nullptr) {
    UseWindows();
    return true;
  }
  if (!DisplayPresent()) return false;
  platform::SetMessageBoxPresenter([](const std::string& caption, const std::string& text, uint32_t flags) {
    UseWindows();
    return platform::MessageBox(caption, text, flags);
  });
  platform::SetBeepPresenter([] {
    UseWindows();
    platform::MessageBeep();
  });
  platform::SetWorkItemEditor([](const platform::WorkItem& item) {
    UseWindows();
    EditWorkItemInDialog(item);
  });
  return true;
}

}  // namespace ui
