/*
 * Runs a handler and shows any std::exception escaping it in an error box; other throws still
 * propagate.
 */
#include "app/ui/guarded_slot.h"

#include <exception>

#include "app/common/app_message.h"
#include "platform/message_box.h"

namespace ui {

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    app::ShowAppMessage(error.what(), platform::MB_ICONERROR);
  }
}

}  // namespace ui
