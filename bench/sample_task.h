#pragma once
// The backup task of the benchmarks: a database on the local server, under a
// name of this process so that runs at the same time keep their own locks.
#include <unistd.h>

#include <string>

#include "app/tasks/task_settings.h"
#include "bench/sample_database.h"

namespace bench {

inline app::TBackupTaskSettings SampleTask(const std::string& label, const std::string& database) {
  app::TBackupTaskSettings task;
  task.TaskName = label + " " + std::to_string(::getpid());
  task.Server = kServer;
  task.User = kUser;
  task.Pass = kPassword;
  task.DB = database;
  return task;
}

}  // namespace bench
