#include "app/runs/restore_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/backup_content.h"
#include "app/runs/repository_safety.h"
#include "app/runs/server_reach.h"
#include "app/runs/restore_work_file.h"
#include "app/runs/restored_database.h"
#include "app/runs/service_task.h"
#include "dbclient/restore_service.h"
#include "platform/message_box.h"
#include "platform/quoted.h"
#include "platform/termination_signals.h"

namespace app {

namespace {

class RestoreRun {
 public:
  RestoreRun(const TBackupTaskSettings& task, const std::string& file_name, const TLogEvent& on_log)
      : task_(task), file_name_(file_name), on_log_(on_log) {}

  void Perform() {
    ReportLine("Restore " + platform::Quoted(file_name_));
    try {
      // The server reads the backup and creates the database by name there.
      RequireFolderFit();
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

  // The backup's folder is safe from other users, and the server's account
  // can create the database there and read a plain backup (a compressed
  // one's work file the run shares with it).
  void RequireFolderFit() const {
    ServerNeeds needs;
    needs.create_in.push_back(std::filesystem::absolute(file_name_).parent_path().string());
    if (!IsCompressedBackupName(file_name_)) needs.read.push_back(file_name_);
    RequireSafeFolder(needs.create_in.front(), needs);
    RequireServerAccess(needs);
  }

  void Restore() {
    const bool compressed = IsCompressedBackupName(file_name_);
    const std::string database = ChangeFileExt(compressed ? DecompressedBackupName(file_name_) : file_name_, ".fdb");
    // A restore makes a new database; the server would refuse to replace one
    // in words of its own tool's switches.
    if (NameExists(database))
      throw std::runtime_error("The database " + platform::Quoted(database) +
                               " already exists: a restore creates a new database and never replaces one. Move or "
                               "rename it, then restore again.");
    std::string work_file = file_name_;
    if (compressed) {
      ReportLine("Backup is compressed, decompressing: ");
      FileStream source = FileStream::OpenRead(file_name_);
      work_.emplace(file_name_);
      work_->Decompress(source, std::make_unique<TStreamProgressAdapter>(on_log_));
      work_file = work_->Name();
      ReportLine("Decompressed to " + platform::Quoted(work_file));
      if (!work_->AccessProblem().empty()) ReportLine(work_->AccessProblem());
    }
    if (aborted_) {
      ReportAborted();
      return;
    }
    const std::string problem = BackupContentProblem(work_file);
    if (!problem.empty()) {
      if (problem.rfind("Cannot ", 0) == 0) throw std::runtime_error(problem);
      const std::string name = platform::Quoted(file_name_);
      throw std::runtime_error(compressed ? "Compressed backup " + name + " holds no backup: " + problem
                                          : "The file " + name + " is not a backup: " + problem);
    }
    dbclient::TVdRestoreService service;
    ConnectServiceAsTask(service, task_);
    database_ = database;
    // A database that turned up since is never this run's to remove.
    database_is_new_ = !NameExists(database_);
    service.DatabaseName().Add(database_);
    service.BackupFile().Add(work_file);
    service.SetPageSize(16384);
    service.SetVerbose(true);

    ReportLine("Connecting to server..");
    bool whole = false;
    try {
      whole = RunServiceTask(service, task_, database_,
                             {.attached =
                                  [this, &work_file] {
                                    RequireWorkFileAtItsName();
                                    ReportLine("Restoring from " + platform::Quoted(work_file));
                                  },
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
    } catch (...) {
      RemoveDatabaseUnlessWhole();
      throw;
    }
    if (aborted_ || !whole) {
      RemoveNewDatabase();
      ReportAborted();
      return;
    }
    // The server may have read another file than this run's work file:
    // what it made is not this backup's database.
    if (work_ && !work_->AtItsName()) {
      RemoveNewDatabase();
      throw std::runtime_error(WorkFileReplacedText());
    }
    // The server restores a backup cut short without an error and leaves its
    // database shut down: only a database online at the end is whole.
    if (!RestoredDatabaseIsWhole(task_, database_)) {
      RemoveNewDatabase();
      throw std::runtime_error(IncompleteRestoreText(file_name_, database_));
    }
    platform::MessageBeep();
    ReportLine("Restore complete!");
  }

  // The server opens the work file by its name: it must still name the file
  // this run decompressed, else the server is not asked to read it.
  void RequireWorkFileAtItsName() const {
    if (work_ && !work_->AtItsName()) throw std::runtime_error(WorkFileReplacedText());
  }

  std::string WorkFileReplacedText() const {
    return "The decompressed file " + platform::Quoted(work_->Name()) +
           " is no longer the file this restore wrote: another file took its name";
  }

  // An aborted run removes what it made before it says so: the server's
  // task has ended (its output was read to the end), so its files are free.
  void ReportAborted() {
    RemoveWorkFile();
    ReportLine("Restore aborted by user!");
  }

  // After a failure of the server's task: the database it left, unless it
  // is whole or its state cannot be read.
  void RemoveDatabaseUnlessWhole() {
    if (!database_is_new_ || !NameExists(database_)) return;
    try {
      if (RestoredDatabaseIsWhole(task_, database_)) return;
    } catch (const std::exception&) {
      return;
    }
    RemoveNewDatabase();
  }

  void RemoveNewDatabase() {
    if (!database_is_new_) return;
    if (std::remove(database_.c_str()) == 0 || errno == ENOENT) return;
    ReportLine("Failed to delete the restored database " + platform::Quoted(database_) + ": " + std::strerror(errno));
  }

  void RemoveWorkFile() {
    if (!work_) return;
    ReportLine("Removing temporary file " + platform::Quoted(work_->Name()));
    work_.reset();
  }

  const TBackupTaskSettings& task_;
  const std::string& file_name_;
  const TLogEvent& on_log_;
  bool aborted_ = false;
  bool service_running_ = false;
  std::optional<RestoreWorkFile> work_;
  std::string database_;
  bool database_is_new_ = false;
};

}  // namespace

void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog) {
  RestoreRun(Task, FileName, OnLog).Perform();
}

}  // namespace app
