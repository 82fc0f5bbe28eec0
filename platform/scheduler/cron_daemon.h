#pragma once
// The cron daemon, which runs the crontabs' jobs: found among the running
// processes by its name, started when it is not running and we may (as
// root). Tests name another program and process.
#include <string>

namespace platform {

struct CronDaemon {
  std::string program = "/usr/sbin/cron";  // started without arguments; it puts itself in the background
  std::string process_name = "cron";       // its name among the running processes
};

struct CronDaemonStart {
  int code = 0;         // 0: running or started; else the errno value, or the program's exit status
  std::string message;  // for a failure: the system's text for it, or what the program wrote on standard error
};

bool CronDaemonRunning(const CronDaemon& daemon = {});

// Makes sure the daemon runs: nothing when it does; otherwise starts it and
// waits only until it has gone into the background. Without root rights it
// fails with EPERM ("Operation not permitted").
CronDaemonStart StartCronDaemon(const CronDaemon& daemon = {});

}  // namespace platform
