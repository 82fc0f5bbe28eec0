// Shows one message box of the program, captioned "Vardeck", through the
// program's own presenters on the display that DISPLAY names:
//   message_box_show <text> <MB_ flags>
// A program of its own, so that a test can draw the box the program would
// draw for a text and compare it on the screen with the box the program drew.
#include <string>

#include "app/common/app_message.h"
#include "app/ui/window_presenters.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (!ui::InstallWindowPresenters()) return 1;
  app::ShowAppMessage(argv[1], static_cast<uint32_t>(std::stoul(argv[2])));
  return 0;
}
