#include "app/runs/backup_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/app_globals.h"
#include "app/common/app_message.h"
#include "app/common/file_name_parts.h"
#include "app/common/machine_identity.h"
#include "app/mail/backup_failure_mail.h"
#include "app/notice/error_notice_process.h"
#include "app/runs/backup_file_names.h"
#include "app/runs/backup_file_reservation.h"
#include "app/runs/backup_log_file.h"
#include "app/runs/backup_run_log.h"
#include "app/runs/database_work_folder.h"
#include "app/runs/repository_folder.h"
#include "app/runs/repository_safety.h"
#include "app/runs/server_reach.h"
#include "app/runs/restored_database.h"
#include "app/runs/service_task.h"
#include "app/runs/skip_flags.h"
#include "app/tasks/settings_file.h"
#include "app/tasks/task_lock_name.h"
#include "dbclient/backup_service.h"
#include "dbclient/restore_service.h"
#include "platform/message_box.h"
#include "platform/named_lock.h"
#include "platform/termination_signals.h"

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

// The settings key of the first value a run needs that the task lacks, or
// nothing when it has them all.
const char* MissingRequiredValue(const TBackupTaskSettings& Task) {
  if (Task.User.empty()) return "User";
  if (Task.Pass.empty()) return "Pass";
  if (Task.Server.empty()) return "Server";
  if (Task.Location.empty()) return "Location";
  if (Task.DB.empty()) return "DB";
  return nullptr;
}

std::string CannotRunText(const std::string& TaskName, const std::string& cause) {
  return "Cannot run backup task \"" + TaskName + "\": " + cause + ".";
}

// A task's runs exclude each other by the task's lock; a run that belongs to
// no task (a file verb's) by its database file.
std::string RunLockName(const TBackupTaskSettings& Task) {
  if (!Task.TaskName.empty()) return TaskLockName("task", Task.TaskName);
  std::error_code error;
  const auto file = std::filesystem::weakly_canonical(Task.DB, error);
  return "database " + (error ? Task.DB : file.string());
}

std::string AlreadyRunningText(const TBackupTaskSettings& Task) {
  if (!Task.TaskName.empty()) return "The backup of task \"" + Task.TaskName + "\" is already running";
  return "A backup of " + Task.DB + " is already running";
}

// A window's run that a termination signal stopped: it ends as an aborted
// run. Deliberately no std::exception, so that no failure handling takes it.
struct StoppedBySignal {};

bool TerminationSignalReceived() { return platform::ReceivedTerminationSignal() != 0; }

// Appends line to the CR LF separated lines, unless they hold it already.
void AddLineOnce(std::string& lines, const std::string& line) {
  if (("\r\n" + lines + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos) return;
  lines += (lines.empty() ? "" : "\r\n") + line;
}

// Deletes the file; the system's message when that fails, else empty.
std::string DeleteFile(const std::string& path) {
  if (std::remove(path.c_str()) == 0) return {};
  return std::strerror(errno);
}

// One run of one task, from the moment it holds the task's lock.
class BackupRun {
 public:
  BackupRun(TBackupTaskSettings& task, bool verbose, const TLogEvent& on_log)
      : task_(task), verbose_(verbose), log_(on_log) {}

  // The run; a run that may not go ahead (refusal says why) fails with that
  // message before anything is made.
  void Perform(const std::string& refusal) {
    if (task_.DoSendMail && task_.Sender.empty()) task_.Sender = DefaultSender();
    if (SkipRestoreTest) task_.RestoreTest = false;
    if (SkipMail) task_.DoSendMail = false;
    if (MissingRequiredValue(task_)) return;

    // One reading of the clock names the files and dates the log.
    moment_ = std::time(nullptr);
    log_.AddLogLine("Backup of " + task_.DB + " on " + BackupDateText(moment_) + " at " + BackupTimeText(moment_),
                    false);
    log_.AddLogLine("-------------Backup starting-------------", false);

    try {
      if (!refusal.empty()) {
        // The backup log says why too, in a repository that exists and takes
        // one (one that is refused takes nothing, and a refused run makes
        // none; the next run says why).
        try {
          AcceptRepository(task_.Location);
        } catch (const std::exception&) {
        }
        throw std::runtime_error(refusal);
      }
      if (!MakeBackup()) return;
    } catch (const StoppedBySignal&) {
      RemoveBackup();
      log_.AddLogLine("Backup aborted by user!", false);
      return;
    } catch (const std::exception& error) {
      Fail(error.what());
      // What stops a run before the server is asked anything comes with its
      // mend: the caller and the notice say it too, not the log alone.
      if (!server_asked_) {
        TellNotice(failure_message_);
        KeepForCaller(failure_message_);
      }
    }
    // The log takes the run's record before the notice and the mail go, so
    // that both can tell when it could not, and the mail carries it.
    RecordLastBackup();
    WriteBackupLog();
    // A log that could not be written is mailed about as a failure is, so
    // that a scheduled run leaves a lasting word. Without a log the mail goes
    // first, so that the notice can tell when it failed too: no log would
    // keep that.
    const bool mail = (failed_ || !log_problem_.empty()) && task_.DoSendMail;
    if (mail && !log_file_) MailFailure();
    if (failed_ || !notice_problems_.empty()) StartNotice();
    if (mail && log_file_) MailFailure();
    FinishBackupLog();
    if (!errors_for_caller_.empty()) throw std::runtime_error(errors_for_caller_);
  }

 private:
  // The protected part of the run; false when the user aborted it. An
  // aborted run leaves none of its files: the server was asked to end the
  // service's task early and has ended it (its output was read to the end),
  // the run's files are removed, and only then does the log say that the run
  // was aborted. A termination signal ends the server's task the same way;
  // it stops a run of the windows as an abort at any step, and a run of the
  // command line as a failure: a backup under way on the server ends early
  // (a test restore runs to its end: the server lets nobody attach to a
  // database it is restoring), the compression under way stops, what they
  // made goes, and a backup that the server finished stays.
  bool MakeBackup() {
    AcceptRepository(task_.Location);
    may_make_ = true;
    std::string_view written = task_.Location;
    while (written.size() > 1 && written.ends_with('/')) written.remove_suffix(1);
    if (repository_ != written)
      log_.AddLogLine("The repository \"" + task_.Location + "\" is the folder \"" + repository_ + "\"", false);
    // Backups, compressions and test restores of runs killed midway leave
    // files as large as a backup: they go before this run needs the space.
    RemoveAbandonedBackups(repository_);
    RemoveAbandonedCompressions(repository_, IsBackupFileStem);
    RemoveAbandonedRestoreTests(repository_, task_.DB);
    const bool whole = RunBackupService();
    if (log_.Aborted()) {
      log_.AddLogLine("Backup aborted by user!", false);
      return false;
    }
    // A backup that the server did not finish was stopped by a signal.
    if (whole) complete_file_ = files_->BackupFile();
    StopWhenTerminated();
    if (task_.RestoreTest && !TestRestore()) return false;
    StopWhenTerminated();
    if (task_.DoArchive) Compress();
    log_.AddLogLine("-------------Backup complete-------------", false);
    log_.AddLogLine("", false);
    return true;
  }

  // Judges the repository's path and takes it as it resolved, without links,
  // for everything the run and the server do in it, holding what it judged
  // (repository_folder.h); then requires that the server's account can pass
  // through to it and open there what the run makes for it (the backup
  // file, the test restore's folder). A refused path raises the refusal and
  // leaves repository_ empty: nothing is created or written in it, not even
  // the backup log. Nothing is made here: a missing repository is made once
  // the server has accepted the task's credentials.
  void AcceptRepository(const std::string& path) {
    repository_.clear();
    repository_folder_.reset();
    ServerNeeds needs;
    needs.open_in.push_back(path);
    repository_folder_.emplace(path, needs);
    repository_ = repository_folder_->Path();
    log_path_ = BackupLogPath(repository_);
    RequireServerAccess(RepositoryNeeds());
  }

  ServerNeeds RepositoryNeeds() const {
    ServerNeeds needs;
    needs.open_in = {repository_};
    return needs;
  }

  // Makes what is missing of the repository, through the folders judged.
  void MakeRepository() {
    if (repository_folder_->Exists()) return;
    for (const std::string& problem : repository_folder_->Make()) log_.AddLogLine(problem, false);
    // The server's account must reach the folders the run made.
    RequireServerAccess(RepositoryNeeds());
  }

  // True when the backup log is not to be written: the repository was
  // refused, or it is missing and this run may make nothing (it was refused
  // itself, or its repository was).
  bool NoBackupLog() const {
    return repository_.empty() || (!repository_folder_->Exists() && !may_make_);
  }

  // The backup file is taken once the server has accepted the task's
  // credentials, so that a wrong password or an unreachable server is
  // reported as the server reports it and leaves no file behind. The server
  // writes it under its pending name; true when the server wrote it whole,
  // and it then has its final name. A backup it did not finish is removed.
  bool RunBackupService() {
    server_asked_ = true;
    dbclient::TVdBackupService service;
    ConnectServiceAsTask(service, task_);
    service.SetDatabaseName(task_.DB);
    service.SetVerbose(verbose_);
    bool whole = false;
    try {
      whole = RunService(service, task_.DB, "backup", [&] {
        StopWhenTerminated();
        MakeRepository();
        files_.emplace(repository_folder_->Folder(), repository_, task_.DB, moment_);
        if (!files_->AccessProblem().empty()) log_.AddLogLine(files_->AccessProblem(), false);
        // The server opens the backup by its name.
        repository_folder_->Confirm();
        service.BackupFile().Add(files_->PendingFile());
      });
    } catch (...) {
      if (files_) RemoveBackup();
      throw;
    }
    if (!whole) {
      RemoveBackup();
      return false;
    }
    const std::string replaced = files_->Replacement();
    if (!replaced.empty()) {
      // What the name holds now is not the run's to remove.
      backup_removed_ = true;
      throw std::runtime_error(replaced);
    }
    try {
      files_->BackupWritten();
    } catch (...) {
      RemoveBackup();
      throw;
    }
    return true;
  }

  // Deletes the run's backup file and lets go of it, so that its space is
  // free before anything else is written. The server removes a backup that
  // it was stopped from finishing itself.
  void RemoveBackup() {
    if (!files_ || backup_removed_) return;
    backup_removed_ = true;
    const std::string error = files_->Discard();
    if (!error.empty()) log_.AddLogLine("Failed to delete incomplete backup: " + error, false);
  }

  // Ends the protected part of a run that a termination signal asked to
  // stop: a run of the windows as an abort, one of the command line as a
  // failure.
  void StopWhenTerminated() const {
    const int signal = platform::ReceivedTerminationSignal();
    if (signal == 0) return;
    if (log_.OnLog()) throw StoppedBySignal{};
    throw std::runtime_error("Backup interrupted by signal " + platform::SignalName(signal));
  }

  // The server creates the test restore's database in a work folder of the
  // run (database_work_folder.h): a name that another user planted there
  // before, as a link into a folder of theirs say, fails the step, and the
  // folder goes with everything in it, whatever the outcome.
  bool TestRestore() {
    if (verbose_) log_.AddLogLine("Test restore starting...", true);
    std::optional<DatabaseWorkFolder> folder;
    try {
      folder.emplace(repository_folder_->Folder(), files_->RestoreTestFolder());
      if (!folder->AccessProblem().empty()) log_.AddLogLine(folder->AccessProblem(), false);
      repository_folder_->Confirm();
      const std::string database =
          folder->Database(ChangeFileExt(std::filesystem::path(files_->BackupFile()).filename().string(), ".fdb"));
      dbclient::TVdRestoreService service;
      ConnectServiceAsTask(service, task_);
      service.DatabaseName().Add(database);
      service.BackupFile().Add(files_->BackupFile());
      // The server restores at the backup's own page size, so the test proves
      // the backup as it was taken: a smaller page could refuse a valid
      // database (long index keys) and slows the restore down.
      service.SetPageSize(0);
      // The server restores a backup cut short without an error: only a
      // database that came online at the restore's end proves the backup.
      if (RunService(service, database, "test restore") && !RestoredDatabaseIsWhole(task_, database))
        throw std::runtime_error(IncompleteRestoreText(files_->BackupFile(), database));
    } catch (...) {
      RemoveRestoreTest(folder);
      throw;
    }
    if (platform::ReceivedTerminationSignal()) {
      RemoveRestoreTest(folder);
      StopWhenTerminated();
    }
    if (log_.Aborted()) {
      RemoveRestoreTest(folder);
      RemoveBackup();
      log_.AddLogLine("Restore aborted by user!", false);
      return false;
    }
    if (verbose_) log_.AddLogLine("Test restore complete", true);
    RemoveRestoreTest(folder);
    return true;
  }

  // Deletes the test restore's folder with its database; a step that failed
  // before it was made has none to delete.
  void RemoveRestoreTest(std::optional<DatabaseWorkFolder>& folder) {
    if (!folder) return;
    const std::string error = folder->Remove();
    if (!error.empty()) log_.AddLogLine("Failed to delete restore test:" + error, false);
  }

  void Compress() {
    if (verbose_) log_.AddLogLine("Compressing backup.. ", true);
    std::string compressed = files_->BackupFile();
    CompressBackupFile(compressed, std::make_unique<TStreamProgressAdapter>(log_.OnLog()),
                       [this] { StopWhenTerminated(); });
    complete_file_ = compressed;
    std::string error = DeleteFile(files_->BackupFile());
    if (!error.empty()) log_.AddLogLine("Failed to delete uncompressed backup: " + error, false);
    if (verbose_) log_.AddLogLine("Compressing complete", true);
  }

  // Runs the service's task on database; `work` names it in the line that
  // says the run waits for the server to end it early.
  bool RunService(dbclient::TVdControlAndQueryService& service, const std::string& database,
                  const std::string& work, std::function<void()> attached = {}) {
    return RunServiceTask(
        service, task_, database,
        {.attached = std::move(attached),
         .running = [this](bool running) { log_.SetServiceRunning(running); },
         .output_line =
             [this](const std::string& line) {
               log_.AddLogLine(line, true);
               return log_.Aborted() || TerminationSignalReceived();
             },
         .stop_requested = TerminationSignalReceived,
         // Shown, not logged: the line says nothing of the run's outcome.
         .waiting =
             [this, work] {
               if (log_.OnLog()) log_.OnLog()("Waiting for the server to stop the " + work + "...", false, true);
             },
         .unstoppable = [this, work](const std::string& reason) {
           log_.AddLogLine(UnstoppableWorkText(work, reason), false);
         }});
  }

  void Fail(const std::string& message) {
    failure_message_ = message;
    failed_ = true;
    log_.AddLogLine(message, false);
  }

  // What the failure notice says beyond the failure, each once.
  void TellNotice(const std::string& problem) { AddLineOnce(notice_problems_, problem); }

  // An error that leaves the run once everything else is done, each once.
  void KeepForCaller(const std::string& message) { AddLineOnce(errors_for_caller_, message); }

  // Names the file that holds this run's complete backup: the compressed
  // one once compression succeeded, else the plain one once the server wrote
  // it whole; empty when the run made none. A settings file that cannot take
  // it (its disk is full, another user holds its lock) fails the run with
  // the error, which the log, the notice and the mail then tell.
  void RecordLastBackup() {
    if (task_.TaskName.empty()) return;
    try {
      if (IniSectionExists(task_.TaskName)) WriteIniString(task_.TaskName, "LastBackup", complete_file_);
    } catch (const std::exception& error) {
      if (failed_)
        log_.AddLogLine(error.what(), false);
      else
        Fail(error.what());
      KeepForCaller(error.what());
    }
  }

  // What the backup log takes of the run's lines.
  const std::string& Record() const { return failed_ ? log_.FullLog() : log_.SummaryLog(); }

  // Appends the lines logged since the last append.
  void AppendToLog() {
    if (appended_ == Record().size()) return;
    log_file_->Append(Record().substr(appended_));
    appended_ = Record().size();
  }

  // Appends the run's record to the backup log, a failed run's up to its
  // failure banner, so that the failure mail carries it. A log that is not
  // the run's own regular file (another user may have put a link or a file
  // of theirs in its place) is left alone, a refused repository gets no
  // log at all, nor does a missing one that the run may not make, and a log
  // whose lock the run could not have (another run kept it beyond the wait,
  // or a termination signal ended the wait) is not written and fails the
  // run. Why the log could not be written (the refusal itself for a refused
  // repository) goes to the notice, to the mail and, leaving the run, to its
  // caller. The log is opened in the repository's held folder, made first
  // when the run failed before it made it.
  void WriteBackupLog() {
    if (SkipLogFile) return;
    if (failed_) log_.AddLogLine(kFailedBanner, false);
    if (NoBackupLog()) {
      log_problem_ = failure_message_;
      KeepForCaller(log_problem_);
      TellNotice(log_problem_);
      return;
    }
    try {
      MakeRepository();
      log_file_.emplace(repository_folder_->Folder(), log_path_);
      AppendToLog();
    } catch (const std::exception& error) {
      log_file_.reset();
      log_problem_ = error.what();
      // A log whose lock the run could not have fails the run.
      if (!failed_ && dynamic_cast<const EBackupLogUnlocked*>(&error)) {
        Fail(log_problem_);
        log_.AddLogLine(kFailedBanner, false);
      } else {
        log_.AddLogLine(log_problem_, false);
      }
      KeepForCaller(log_problem_);
      TellNotice(log_problem_);
    }
  }

  // The failure notice; a run of no task has none: its log window shows the
  // failure.
  void StartNotice() {
    if (task_.TaskName.empty()) return;
    // A refused repository has no log: the notice points to the reason it shows itself.
    int code = StartBackupErrorNotice(task_.TaskName, notice_problems_, SkipLogFile || !NoBackupLog());
    if (code != 0) log_.AddLogLine("Creating an error dialog failed with code " + std::to_string(code), false);
  }

  // The failure mail, with the backup log as the run's own descriptor reads
  // it, this run's record included; without it, the mail says why. A run
  // whose only failure is its log gives that as its failure too.
  void MailFailure() {
    std::optional<MailAttachment> attachment;
    std::string no_log_reason = SkipLogFile          ? "this run writes no backup log"
                                : NoBackupLog()       ? "a run writes nothing into a repository it refused"
                                                      : log_problem_;
    if (log_file_) {
      try {
        attachment = MailAttachment{std::filesystem::path(log_path_).filename().string(), log_file_->Content()};
      } catch (const std::exception& error) {
        no_log_reason = error.what();
      }
    }
    try {
      SendBackupFailureMail(task_, failed_ ? failure_message_ : log_problem_, attachment, no_log_reason);
    } catch (const std::exception& error) {
      const std::string failure = "Failed to send backup failure notice to \"" + task_.Address + "\":";
      log_.AddLogLine(failure, false);
      log_.AddLogLine(error.what(), false);
      if (!log_file_) {
        TellNotice(failure + "\r\n" + error.what());
        KeepForCaller(failure + "\r\n" + error.what());
      }
    }
  }

  // Ends a failed run's record: what the notice and the mail logged after
  // the failure banner, and an empty line.
  void FinishBackupLog() {
    if (SkipLogFile) return;
    if (failed_) log_.AddLogLine("", false);
    if (!log_file_) return;
    try {
      AppendToLog();
      log_file_->Close();
    } catch (const std::exception& error) {
      KeepForCaller(error.what());
    }
  }

  TBackupTaskSettings& task_;
  bool verbose_;
  TBackupRunLog log_;
  std::time_t moment_ = 0;
  // The repository as it resolved once accepted; empty before, and when refused.
  std::string repository_;
  std::optional<RepositoryFolder> repository_folder_;
  // Whether the run may make a missing repository: it goes ahead, and its
  // repository was accepted.
  bool may_make_ = false;
  std::string log_path_;
  std::optional<BackupFileReservation> files_;
  // Whether the run has asked the server anything.
  bool server_asked_ = false;
  bool backup_removed_ = false;
  std::string complete_file_;
  bool failed_ = false;
  std::string failure_message_;
  std::optional<BackupLogFile> log_file_;
  // How much of the run's record the backup log holds.
  std::size_t appended_ = 0;
  // Why the backup log could not be written; empty when it was.
  std::string log_problem_;
  // What the failure notice says beyond the failure, one line each.
  std::string notice_problems_;
  // The errors that leave the run at its end, one per line.
  std::string errors_for_caller_;
};

// Why a run did not go ahead.
struct RunRefusal {
  enum class Kind { AlreadyRunning, CannotRun } kind;
  std::string text;
};

// The run, unless it cannot start.
std::optional<RunRefusal> RunUnlessRefused(TBackupTaskSettings& Task, bool Verbose, const TLogEvent& OnLog) {
  SkipFlagsReset reset_at_end;
  platform::NamedLock run_lock(RunLockName(Task));
  if (!run_lock.Owned() && run_lock.Problem().empty())
    return RunRefusal{RunRefusal::Kind::AlreadyRunning, AlreadyRunningText(Task)};
  if (const char* key = MissingRequiredValue(Task))
    return RunRefusal{RunRefusal::Kind::CannotRun,
                      CannotRunText(Task.TaskName, std::string("it has no value for \"") + key +
                                                       "\" in the settings file \"" + IniFileName + "\"")};
  // A lock that cannot be made (another user took the lock folder) fails the
  // run as any failure does: logged, noticed and mailed, never silent.
  BackupRun(Task, Verbose, OnLog).Perform(run_lock.Owned() ? "" : CannotRunText(Task.TaskName, run_lock.Problem()));
  return std::nullopt;
}

}  // namespace

void PerformBackup(TBackupTaskSettings Task, bool Verbose, const TLogEvent& OnLog) {
  const std::optional<RunRefusal> refusal = RunUnlessRefused(Task, Verbose, OnLog);
  if (refusal && OnLog) OnLog(refusal->text, false, true);
}

void RunBackupTask(const std::string& TaskName) {
  TBackupTaskSettings task;
  if (!LoadTaskSettings(TaskName, task)) {
    ShowAppMessage(ENoSuchTask("run", TaskName).what(), platform::MB_ICONERROR);
    return;
  }
  const std::optional<RunRefusal> refusal = RunUnlessRefused(task, false, nullptr);
  if (refusal && refusal->kind != RunRefusal::Kind::AlreadyRunning)
    ShowAppMessage(refusal->text, platform::MB_ICONERROR);
}

}  // namespace app
