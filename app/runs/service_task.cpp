#include "app/runs/service_task.h"

#include "app/runs/client_library_locator.h"

namespace app {

void ConnectServiceAsTask(dbclient::TpFIBCustomService& service, const TBackupTaskSettings& Task) {
  service.SetServerName(Task.Server);
  service.SetProtocol(dbclient::TProtocol::TCP);
  service.SetLoginPrompt(false);
  service.Params().Add("user_name=" + Task.User);
  service.Params().Add("password=" + Task.Pass);
  service.SetLibraryName(LocateClientLibrary());
}

void RunServiceTask(dbclient::TpFIBControlAndQueryService& service, const ServiceTaskHooks& hooks) {
  try {
    service.SetActive(true);
    if (hooks.attached) hooks.attached();
    service.ServiceStart();
    hooks.running(true);
    bool aborted = false;
    while (!service.EndOfOutput()) {
      std::string line = service.ReadOutputLine();
      if (!aborted) aborted = hooks.output_line(line);
    }
  } catch (...) {
    hooks.running(false);
    try {
      service.SetActive(false);
    } catch (...) {
      // The task's own error is the one the run reports.
    }
    throw;
  }
  hooks.running(false);
  service.SetActive(false);
}

}  // namespace app
