#pragma once
// Ends the server's work of one service task before it is done
// (dbclient/service_work_end.h tells how the server's work is found and
// ended). The service connection is the TCP connection that the service's
// attach opened in this process: its local end is the remote address under
// which the server runs the work. When the attach opened no single TCP
// connection, the work cannot be told from any other attachment, and End
// leaves it alone: the task then runs to its end.
#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "app/tasks/task_settings.h"

namespace app {

class ServiceWorkStop {
 public:
  // The work of a service task of Task's server and credentials on database
  // (the database file or alias as the server names it).
  ServiceWorkStop(const TBackupTaskSettings& Task, std::string database);

  // Called right before and right after the service attaches.
  void BeforeAttach();
  void AfterAttach();

  // Ends the work on the server; any thread. The first call does the work,
  // later calls wait until it is done. Returns why the server's work could
  // not be ended (the task then runs to its end), or empty once the server
  // was made to end it.
  const std::string& End();
  // Whether End was called.
  bool Ended() const { return ended_.load(); }

 private:
  const TBackupTaskSettings& task_;
  const std::string database_;
  std::map<ino_t, std::string> connections_before_;
  std::string service_connection_;
  size_t connections_opened_ = 0;
  std::atomic<bool> ended_{false};
  std::once_flag end_once_;
  std::string problem_;
};

}  // namespace app
