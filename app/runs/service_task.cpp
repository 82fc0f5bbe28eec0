#include "app/runs/service_task.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "app/runs/client_library_locator.h"
#include "app/runs/service_work_stop.h"

namespace app {

namespace {

constexpr auto kStopPollInterval = std::chrono::milliseconds(20);

// While it lives, asks stop_requested every few milliseconds and ends the
// server's work when it answers true.
class StopWatch {
 public:
  StopWatch(const std::function<bool()>& stop_requested, ServiceWorkStop& work) {
    if (!stop_requested) return;
    watcher_ = std::jthread([&stop_requested, &work](std::stop_token stop) {
      std::mutex lock;
      std::condition_variable_any wake;
      std::unique_lock guard(lock);
      while (!wake.wait_for(guard, stop, kStopPollInterval, [] { return false; }) && !stop.stop_requested()) {
        if (stop_requested()) {
          work.End();
          return;
        }
      }
    });
  }

 private:
  std::jthread watcher_;
};

void DetachQuietly(dbclient::TVdControlAndQueryService& service) {
  try {
    service.SetActive(false);
  } catch (...) {
    // The task's own outcome is the one the run reports.
  }
}

}  // namespace

void ConnectServiceAsTask(dbclient::TVdCustomService& service, const TBackupTaskSettings& Task) {
  service.SetServerName(Task.Server);
  service.SetProtocol(dbclient::TProtocol::TCP);
  service.SetLoginPrompt(false);
  service.Params().Add("user_name=" + Task.User);
  service.Params().Add("password=" + Task.Pass);
  service.SetLibraryName(LocateClientLibrary());
}

std::string UnstoppableWorkText(const std::string& work, const std::string& reason) {
  return "The server's " + work + " cannot be stopped, the run waits until the server ends it: " + reason;
}

bool RunServiceTask(dbclient::TVdControlAndQueryService& service, const TBackupTaskSettings& Task,
                    const std::string& database, const ServiceTaskHooks& hooks) {
  ServiceWorkStop work(Task, database);
  bool stopped = false;
  // Tells the hooks, once, why the server's work could not be ended.
  bool told = false;
  const auto tell_unstoppable = [&] {
    if (told) return;
    told = true;
    if (const std::string& problem = work.End(); !problem.empty() && hooks.unstoppable) hooks.unstoppable(problem);
  };
  try {
    work.BeforeAttach();
    service.SetActive(true);
    work.AfterAttach();
    if (hooks.attached) hooks.attached();
    service.ServiceStart();
    hooks.running(true);
    const StopWatch watch(hooks.stop_requested, work);
    while (!service.EndOfOutput()) {
      std::string line;
      try {
        line = service.ReadOutputLine();
      } catch (...) {
        // Only work that the server was made to end is reported as failed
        // by the server because of the stop.
        if (!work.Ended()) throw;
        tell_unstoppable();
        if (!work.End().empty()) throw;
        stopped = true;
        break;
      }
      if (stopped) continue;
      if (hooks.output_line(line) || work.Ended()) {
        stopped = true;
        if (hooks.waiting) hooks.waiting();
        tell_unstoppable();
      }
    }
    if (work.Ended()) {
      tell_unstoppable();
      stopped = true;
    }
  } catch (...) {
    hooks.running(false);
    DetachQuietly(service);
    throw;
  }
  hooks.running(false);
  if (stopped)
    DetachQuietly(service);
  else
    service.SetActive(false);
  return !stopped;
}

}  // namespace app
