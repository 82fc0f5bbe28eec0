#pragma once
// The windows end on a termination signal (SIGTERM, SIGINT, SIGHUP) as the
// command line does: every window that may close closes, and every event
// loop of the application ends, the modal loop of a log window included. A
// log window whose run is under way stays until the run has ended as an
// aborted run (TDLGLog); the caller then ends the process by the signal.
// Needs the application object; the signals must be taken by a
// platform::TerminationSignals made before any thread started.
namespace ui {

void CloseWindowsOnTerminationSignal();

}  // namespace ui
