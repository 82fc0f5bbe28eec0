#pragma once
// Work that would freeze a window when run on its thread (a mail exchange
// with a slow server) runs on a thread of its own while the calling thread
// keeps handling events, so the windows keep painting and message boxes that
// the work shows (handed to the GUI thread) can be answered.
#include <functional>

namespace ui {

// Runs Work on a new thread and returns when it has ended, raising again the
// error it raised. Call it on the GUI thread.
void RunInBackground(const std::function<void()>& Work);

}  // namespace ui
