#include "app/runs/restore_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/restore_work_file.h"
#include "app/runs/service_task.h"
#include "dbclient/restore_service.h"
#include "platform/message_box.h"

namespace app {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class RestoreRun {
 public:
  RestoreRun(const TBackupTaskSettings& task, const std::string& fileName, const TLogEvent& onLog)
      : task_(task), fileName_(fileName), onLog_(onLog) {}

  void Perform() {
    ReportLine("Restore " + Quoted(fileName_));
    try {
      Restore();
    } catch (const std::exception& error) {
      platform::MessageBeep();
      ReportLine(error.what());
      ReportLine("Restore failed!");
    }
    RemoveWorkFile();
  }

 private:
  void ReportLine(const std::string& message) {
    if (onLog_) aborted_ = !onLog_(message, serviceRunning_, true);
  }

  void Restore() {
    compressed_ = IsCompressedBackupName(fileName_);
    workFile_ = fileName_;
    if (compressed_) {
      ReportLine("Backup is compressed, decompressing: ");
      DecompressToNewFile(fileName_, workFile_, std::make_unique<TStreamProgressAdapter>(onLog_));
      ReportLine("Decompressed to " + Quoted(workFile_));
    }
    if (aborted_) {
      ReportAborted();
      return;
    }
    dbclient::TpFIBRestoreService service;
    ConnectServiceAsTask(service, task_);
    std::string backupName = compressed_ ? DecompressedBackupName(fileName_) : fileName_;
    const std::string database = ChangeFileExt(backupName, ".fdb");
    // The server refuses to restore over a database; one that is there
    // already is never this run's to remove.
    const bool databaseIsNew = !NameExists(database);
    service.DatabaseName().Add(database);
    service.BackupFile().Add(workFile_);
    service.SetPageSize(16384);
    service.SetVerbose(true);

    ReportLine("Connecting to server..");
    RunServiceTask(service, {.attached = [this] { ReportLine("Restoring from " + Quoted(workFile_)); },
                             .running = [this](bool running) { serviceRunning_ = running; },
                             .outputLine =
                                 [this](const std::string& line) {
                                   ReportLine(line);
                                   return aborted_;
                                 }});
    if (aborted_) {
      if (databaseIsNew) RemovePartialDatabase(database);
      ReportAborted();
      return;
    }
    platform::MessageBeep();
    ReportLine("Restore complete!");
  }

  // An aborted run removes what it made before it says so: the server's
  // task has ended (its output was read to the end), so its files are free.
  void ReportAborted() {
    RemoveWorkFile();
    ReportLine("Restore aborted by user!");
  }

  void RemovePartialDatabase(const std::string& database) {
    if (std::remove(database.c_str()) == 0 || errno == ENOENT) return;
    ReportLine("Failed to delete the restored database " + Quoted(database) + ": " + std::strerror(errno));
  }

  void RemoveWorkFile() {
    if (!compressed_ || workFileRemoved_ || workFile_ == fileName_) return;
    ReportLine("Removing temporary file " + Quoted(workFile_));
    std::remove(workFile_.c_str());
    workFileRemoved_ = true;
  }

  const TBackupTaskSettings& task_;
  const std::string& fileName_;
  const TLogEvent& onLog_;
  bool aborted_ = false;
  bool serviceRunning_ = false;
  bool compressed_ = false;
  bool workFileRemoved_ = false;
  std::string workFile_;
};

}  // namespace

void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog) {
  RestoreRun(Task, FileName, OnLog).Perform();
}

}  // namespace app
