#include "app/runs/restore_run.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/file_name_parts.h"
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
      ReportLine("Restore aborted by user!");
      return;
    }
    dbclient::TpFIBRestoreService service;
    ConnectServiceAsTask(service, task_);
    std::string backupName = compressed_ ? DecompressedBackupName(fileName_) : fileName_;
    service.DatabaseName().Add(ChangeFileExt(backupName, ".fdb"));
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
      ReportLine("Restore aborted by user!");
      return;
    }
    platform::MessageBeep();
    ReportLine("Restore complete!");
  }

  void RemoveWorkFile() {
    if (!compressed_ || workFile_ == fileName_) return;
    ReportLine("Removing temporary file " + Quoted(workFile_));
    std::remove(workFile_.c_str());
  }

  const TBackupTaskSettings& task_;
  const std::string& fileName_;
  const TLogEvent& onLog_;
  bool aborted_ = false;
  bool serviceRunning_ = false;
  bool compressed_ = false;
  std::string workFile_;
};

}  // namespace

void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog) {
  RestoreRun(Task, FileName, OnLog).Perform();
}

}  // namespace app
