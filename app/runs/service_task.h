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
void ConnectServiceAsTask(dbclient::TpFIBCustomService& service, const TBackupTaskSettings& Task);

struct ServiceTaskHooks {
  // Called once the service is attached, before the task starts (may be empty).
  std::function<void()> attached;
  // Called with true once the task runs and with false when it is over.
  std::function<void(bool running)> running;
  // Receives the output lines, the final empty one included; answers true
  // when the user asked to abort, after which it receives no more lines.
  std::function<bool(const std::string& line)> output_line;
};

// Attaches the service, starts its task and reads its output to the end;
// then, also when any of that raised, ends the running state and detaches.
// After an abort the rest of the output is read but not handed on: a service
// detached early goes on working on the server, so the task's files are
// complete and free to remove only once its output has ended. An error of
// the task passes on; a detach error passes on only when the task itself
// went well.
void RunServiceTask(dbclient::TpFIBControlAndQueryService& service, const ServiceTaskHooks& hooks);

}  // namespace app
