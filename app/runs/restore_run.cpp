#include "app/runs/restore_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/repository_safety.h"
#include "app/runs/restore_work_file.h"
#include "app/runs/service_task.h"
#include "dbclient/restore_service.h"
#include "platform/message_box.h"
#include "platform/termination_signals.h"

namespace app {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class RestoreRun {
 public:
  RestoreRun(const TBackupTaskSettings& task, const std::string& file_name, const TLogEvent& on_log)
      : task_(task), file_name_(file_name), on_log_(on_log) {}

  void Perform() {
    ReportLine("Restore " + Quoted(file_name_));
    try {
      // The server reads the backup and creates the database by name there.
      RequireSafeFolder(std::filesystem::absolute(file_name_).parent_path());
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
    if (on_log_) aborted_ = !on_log_(message, service_running_, true);
  }

  void Restore() {
    compressed_ = IsCompressedBackupName(file_name_);
    work_file_ = file_name_;
    if (compressed_) {
      ReportLine("Backup is compressed, decompressing: ");
      DecompressToNewFile(file_name_, work_file_, std::make_unique<TStreamProgressAdapter>(on_log_));
      ReportLine("Decompressed to " + Quoted(work_file_));
    }
    if (aborted_) {
      ReportAborted();
      return;
    }
    dbclient::TpFIBRestoreService service;
    ConnectServiceAsTask(service, task_);
    std::string backup_name = compressed_ ? DecompressedBackupName(file_name_) : file_name_;
    const std::string database = ChangeFileExt(backup_name, ".fdb");
    // The server refuses to restore over a database; one that is there
    // already is never this run's to remove.
    const bool database_is_new = !NameExists(database);
    service.DatabaseName().Add(database);
    service.BackupFile().Add(work_file_);
    service.SetPageSize(16384);
    service.SetVerbose(true);

    ReportLine("Connecting to server..");
    const bool whole =
        RunServiceTask(service, task_, database,
                       {.attached = [this] { ReportLine("Restoring from " + Quoted(work_file_)); },
                        .running = [this](bool running) { service_running_ = running; },
                        .output_line =
                            [this](const std::string& line) {
                              ReportLine(line);
                              return aborted_;
                            },
                        .stop_requested = [] { return platform::ReceivedTerminationSignal() != 0; },
                        .waiting =
                            [this] {
                              if (on_log_) on_log_("Waiting for the server to stop the restore...", false, true);
                            },
                        .unstoppable = [this](const std::string& reason) {
                          ReportLine(UnstoppableWorkText("restore", reason));
                        }});
    if (aborted_ || !whole) {
      if (database_is_new) RemovePartialDatabase(database);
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
    if (!compressed_ || work_file_removed_ || work_file_ == file_name_) return;
    ReportLine("Removing temporary file " + Quoted(work_file_));
    std::remove(work_file_.c_str());
    work_file_removed_ = true;
  }

  const TBackupTaskSettings& task_;
  const std::string& file_name_;
  const TLogEvent& on_log_;
  bool aborted_ = false;
  bool service_running_ = false;
  bool compressed_ = false;
  bool work_file_removed_ = false;
  std::string work_file_;
};

}  // namespace

void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog) {
  RestoreRun(Task, FileName, OnLog).Perform();
}

}  // namespace app
