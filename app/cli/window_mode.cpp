/*
 * Window mode in this build only shows an informational message and returns.
 */
#include "app/cli/window_mode.h"

#include "app/common/app_message.h"
#include "platform/message_box.h"

namespace app {

void RunMainWindow() {
  ShowAppMessage("The main window is not available in this build", platform::MB_ICONINFORMATION);
}

}  // namespace app
