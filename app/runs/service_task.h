#pragma once
// The common driving of a backup or restore service component by the runs:
// connecting it as a task says, and running one service task to the end of
// its output.
#include <functional>
#include <string>

#include "app/tasks/task_settings.h"
#include "dbclient/control_and_query_service.h"

namespace app {

// The task's server over TCP without a login prompt, the lines
// "user_name=<User>" and "password=<Pass>" as parameters, and the client
// library that LocateClientLibrary finds.
void ConnectServiceAsTask(dbclient::TVdCustomService& service, const TBackupTaskSettings& Task);

struct ServiceTaskHooks {
  // Called once the service is attached, before the task starts (may be empty).
  std::function<void()> attached;
  // Called with true once the task runs and with false when it is over.
  std::function<void(bool running)> running;
  // Receives the output lines, the final empty one included; answers true
  // when the user asked to abort, after which it receives no more lines.
  std::function<bool(const std::string& line)> output_line;
  // Asked from another thread every few milliseconds while the task runs,
  // also while the server sends no line; true stops the task as an abort
  // does (may be empty).
  std::function<bool()> stop_requested;
  // Called on the run's thread once the run has asked the server to stop the
  // task, before it waits for the server to do so (may be empty).
  std::function<void()> waiting;
  // Called on the run's thread, once, when the server's work could not be
  // ended early, with the reason: the task then runs on until the server
  // ends it, and its output is read to that end (may be empty).
  std::function<void(const std::string& reason)> unstoppable;
};

// The line that tells that the server's `work` ("backup", "restore") could
// not be stopped early, why, and that the run waits for the server.
std::string UnstoppableWorkText(const std::string& work, const std::string& reason);

// Attaches the service (connected by ConnectServiceAsTask for Task), starts
// its task on database (the database the task reads or writes, as the
// server names it) and reads its output to the end; then, also when any of
// that raised, ends the running state and detaches. Returns true when the
// task ran to its end, false when it was stopped (an abort or a stop
// request): then the server was asked to end the task's work early
// (ServiceWorkStop) and the rest of its output was read but not handed on,
// since a service detached early would go on working on the server; the
// task's files are free to remove once this returns, and may be incomplete.
// When the server's work could not be ended early, the run learns why
// (hooks.unstoppable) and still reads the output to its end, which comes when
// the server has ended the work. An error of the task passes on unless the
// server was made to end the work (it reports the work it ended as failed);
// a detach error passes on only when the task itself went well.
bool RunServiceTask(dbclient::TVdControlAndQueryService& service, const TBackupTaskSettings& Task,
                    const std::string& database, const ServiceTaskHooks& hooks);

}  // namespace app
