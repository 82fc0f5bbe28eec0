#include "app/runs/backup_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/machine_identity.h"
#include "app/mail/backup_failure_mail.h"
#include "app/notice/error_notice_process.h"
#include "app/runs/backup_file_names.h"
#include "app/runs/backup_log_file.h"
#include "app/runs/backup_run_log.h"
#include "app/runs/service_task.h"
#include "app/runs/skip_flags.h"
#include "app/tasks/settings_file.h"
#include "dbclient/backup_service.h"
#include "dbclient/restore_service.h"
#include "platform/named_lock.h"

namespace app {

namespace {

const char* const kFailedBanner = "--------------BACKUP FAILED!-------------";

// Clears the Skip flags when the run ends, however it ends.
struct SkipFlagsReset {
  SkipFlagsReset() = default;
  SkipFlagsReset(const SkipFlagsReset&) = delete;
  SkipFlagsReset& operator=(const SkipFlagsReset&) = delete;
  ~SkipFlagsReset() {
    SkipRestoreTest = false;
    SkipMail = false;
    SkipLogFile = false;
  }
};

bool MissesRequiredField(const TBackupTaskSettings& Task) {
  return Task.User.empty() || Task.Pass.empty() || Task.Location.empty() || Task.DB.empty() ||
         Task.Server.empty();
}

// A task's runs exclude each other by the task's name; a run that belongs to
// no task (a file verb's) by its database file.
std::string RunLockName(const TBackupTaskSettings& Task) {
  if (!Task.TaskName.empty()) return Task.TaskName;
  std::error_code error;
  const auto file = std::filesystem::weakly_canonical(Task.DB, error);
  return "database " + (error ? Task.DB : file.string());
}

std::string AlreadyRunningText(const TBackupTaskSettings& Task) {
  if (!Task.TaskName.empty()) return "The backup of task \"" + Task.TaskName + "\" is already running";
  return "A backup of " + Task.DB + " is already running";
}

// Deletes the file; the system's message when that fails, else empty.
std::string DeleteFile(const std::string& path) {
  if (std::remove(path.c_str()) == 0) return {};
  return std::strerror(errno);
}

// One run of one task, from the moment it holds the task's lock.
class BackupRun {
 public:
  BackupRun(TBackupTaskSettings& task, bool verbose, const TLogEvent& onLog)
      : task_(task), verbose_(verbose), log_(onLog) {}

  void Perform() {
    logPath_ = BackupLogPath(task_.Location);
    if (task_.DoSendMail && task_.Sender.empty()) task_.Sender = DefaultSender();
    if (SkipRestoreTest) task_.RestoreTest = false;
    if (SkipMail) task_.DoSendMail = false;
    if (MissesRequiredField(task_)) return;

    backupFile_ = BackupFileName(task_.Location, task_.DB, ".gbk", std::time(nullptr));
    restoreFile_ = BackupFileName(task_.Location, task_.DB, ".restore_test", std::time(nullptr));
    std::time_t now = std::time(nullptr);
    log_.AddLogLine("Backup of " + task_.DB + " on " + BackupDateText(now) + " at " + BackupTimeText(now),
                    false);
    log_.AddLogLine("-------------Backup starting-------------", false);

    try {
      if (!MakeBackup()) return;
    } catch (const std::exception& error) {
      Fail(error.what());
    }
    RecordLastBackup();
    if (failed_ && task_.DoSendMail) MailFailure();
    WriteBackupLog();
  }

 private:
  // The protected part of the run; false when the user aborted it.
  bool MakeBackup() {
    RunBackupService();
    if (log_.Aborted()) {
      log_.AddLogLine("Backup aborted by user!", false);
      return false;
    }
    if (task_.RestoreTest && !TestRestore()) return false;
    if (task_.DoArchive) Compress();
    log_.AddLogLine("-------------Backup complete-------------", false);
    log_.AddLogLine("", false);
    return true;
  }

  void RunBackupService() {
    dbclient::TpFIBBackupService service;
    ConnectServiceAsTask(service, task_);
    service.SetDatabaseName(task_.DB);
    service.BackupFile().Add(backupFile_);
    service.SetVerbose(verbose_);
    RunService(service);
  }

  bool TestRestore() {
    if (verbose_) log_.AddLogLine("Test restore starting...", true);
    {
      dbclient::TpFIBRestoreService service;
      ConnectServiceAsTask(service, task_);
      service.DatabaseName().Add(restoreFile_);
      service.BackupFile().Add(backupFile_);
      RunService(service);
    }
    if (log_.Aborted()) {
      log_.AddLogLine("Restore aborted by user!", false);
      return false;
    }
    if (verbose_) log_.AddLogLine("Test restore complete", true);
    std::string error = DeleteFile(restoreFile_);
    if (!error.empty()) log_.AddLogLine("Failed to delete restore test:" + error, false);
    return true;
  }

  void Compress() {
    if (verbose_) log_.AddLogLine("Compressing backup.. ", true);
    compressedFile_ = backupFile_;
    CompressBackupFile(compressedFile_, std::make_unique<TStreamProgressAdapter>(log_.OnLog()));
    std::string error = DeleteFile(backupFile_);
    if (!error.empty()) log_.AddLogLine("Failed to delete uncompressed backup: " + error, false);
    if (verbose_) log_.AddLogLine("Compressing complete", true);
  }

  void RunService(dbclient::TpFIBControlAndQueryService& service) {
    RunServiceTask(service, {.attached = {},
                             .running = [this](bool running) { log_.SetServiceRunning(running); },
                             .outputLine =
                                 [this](const std::string& line) {
                                   log_.AddLogLine(line, true);
                                   return log_.Aborted();
                                 }});
  }

  void Fail(const std::string& message) {
    failureMessage_ = message;
    failed_ = true;
    log_.AddLogLine(message, false);
    // A run of no task has no notice: its log window shows the failure.
    if (task_.TaskName.empty()) return;
    int code = StartBackupErrorNotice(task_.TaskName);
    if (code != 0) log_.AddLogLine("Creating an error dialog failed with code " + std::to_string(code), false);
  }

  void RecordLastBackup() {
    if (task_.TaskName.empty() || !IniSectionExists(task_.TaskName)) return;
    WriteIniString(task_.TaskName, "LastBackup", task_.DoArchive ? compressedFile_ : backupFile_);
  }

  void MailFailure() {
    try {
      SendBackupFailureMail(task_, failureMessage_, logPath_);
    } catch (const std::exception& error) {
      log_.AddLogLine("Failed to send backup failure notice to \"" + task_.Address + "\":", false);
      log_.AddLogLine(error.what(), false);
    }
  }

  void WriteBackupLog() {
    if (SkipLogFile) return;
    if (failed_) {
      log_.AddLogLine(kFailedBanner, false);
      log_.AddLogLine("", false);
    }
    AppendToBackupLog(logPath_, failed_ ? log_.FullLog() : log_.SummaryLog());
  }

  TBackupTaskSettings& task_;
  bool verbose_;
  TBackupRunLog log_;
  std::string logPath_;
  std::string backupFile_;
  std::string restoreFile_;
  std::string compressedFile_;
  bool failed_ = false;
  std::string failureMessage_;
};

}  // namespace

void PerformBackup(TBackupTaskSettings Task, bool Verbose, const TLogEvent& OnLog) {
  SkipFlagsReset resetAtEnd;
  platform::NamedLock runLock(RunLockName(Task));
  if (!runLock.Owned()) {
    if (OnLog) OnLog(AlreadyRunningText(Task), false, true);
    return;
  }
  BackupRun(Task, Verbose, OnLog).Perform();
}

void RunBackupTask(const std::string& TaskName) {
  TBackupTaskSettings task;
  LoadTaskSettings(TaskName, task);
  PerformBackup(task, false, nullptr);
}

}  // namespace app
