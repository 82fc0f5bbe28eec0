#include "app/runs/restore_run.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "app/archive/compressed_backup.h"
#include "app/archive/stream_progress_adapter.h"
#include "app/common/file_name_parts.h"
#include "app/common/fresh_file.h"
#include "app/runs/backup_content.h"
#include "app/runs/database_work_folder.h"
#include "app/runs/repository_safety.h"
#include "app/runs/server_reach.h"
#include "app/runs/restore_work_file.h"
#include "app/runs/restored_database.h"
#include "app/runs/service_task.h"
#include "dbclient/restore_service.h"
#include "platform/message_box.h"
#include "platform/named_lock.h"
#include "platform/path_folder.h"
#include "platform/quoted.h"
#include "platform/rename_no_replace.h"
#include "platform/termination_signals.h"
#include "platform/work_folder.h"

namespace app {

namespace {

// The marker of a restore's database work folder: "X.fdb.restoring-a1B2c3".
constexpr const char* kRestoringMarker = ".restoring-";

class RestoreRun {
 public:
  RestoreRun(const TBackupTaskSettings& task, const std::string& file_name, const TLogEvent& on_log)
      : task_(task), file_name_(file_name), on_log_(on_log) {}

  void Perform() {
    ReportLine("Restore " + platform::Quoted(file_name_));
    try {
      Restore();
    } catch (const std::exception& error) {
      platform::MessageBeep();
      RemoveDatabaseFolder();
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
    // The server reads the backup and creates the database by name: the
    // paths it is given are those judged, as they resolved. Its account must
    // pass through to the backup's folder, where the run makes the folder it
    // restores into, and read a plain backup (a compressed one's work file
    // the run shares with it).
    const bool compressed = IsCompressedBackupName(file_name_);
    ServerNeeds needs;
    needs.open_in.push_back(platform::FolderOf(file_name_));
    if (!compressed) needs.read.push_back(file_name_);
    const std::string folder = RequireSafePath(platform::FolderOf(file_name_), needs);
    const std::string named = folder + "/" + std::filesystem::path(file_name_).filename().string();
    const std::string backup = RequireSafePath(named, needs);
    needs.open_in = {folder};
    if (!compressed) needs.read = {backup};
    RequireServerAccess(needs);
    target_ = ChangeFileExt(compressed ? DecompressedBackupName(named) : named, ".fdb");
    // Held until the database has its name or the restore has failed.
    const platform::NamedLock target_lock("restore " + target_);
    if (!target_lock.Owned())
      throw std::runtime_error(target_lock.Problem().empty()
                                   ? "A restore into " + platform::Quoted(target_) + " is already running"
                                   : "Cannot restore into " + platform::Quoted(target_) + ": " + target_lock.Problem());
    if (NameExists(target_)) throw std::runtime_error(ExistsText());
    // Restores of this target killed midway left their databases' folders,
    // as large as a database: they go before this restore needs the space.
    const std::string stem = std::filesystem::path(target_).filename().string();
    platform::RemoveAbandonedWorkFolders(folder, kRestoringMarker,
                                         [&stem](std::string_view candidate) { return candidate == stem; });

    std::string work_file = backup;
    if (compressed) {
      ReportLine("Backup is compressed, decompressing: ");
      FileStream source = FileStream::OpenRead(backup);
      work_.emplace(named);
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
    database_folder_.emplace(target_ + kRestoringMarker + "XXXXXX");
    if (!database_folder_->AccessProblem().empty()) ReportLine(database_folder_->AccessProblem());
    const std::string database = database_folder_->Database(stem);
    dbclient::TVdRestoreService service;
    ConnectServiceAsTask(service, task_);
    service.DatabaseName().Add(database);
    service.BackupFile().Add(work_file);
    service.SetPageSize(16384);
    service.SetVerbose(true);

    ReportLine("Connecting to server..");
    const bool whole = RunServiceTask(
        service, task_, database,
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
         .unstoppable = [this](const std::string& reason) { ReportLine(UnstoppableWorkText("restore", reason)); }});
    if (aborted_ || !whole) {
      RemoveDatabaseFolder();
      ReportAborted();
      return;
    }
    // The server may have read another file than this run's work file:
    // what it made is not this backup's database.
    if (work_ && !work_->AtItsName()) throw std::runtime_error(WorkFileReplacedText());
    // The server restores a backup cut short without an error and leaves its
    // database shut down: only a database online at the end is whole.
    if (!RestoredDatabaseIsWhole(task_, database)) throw std::runtime_error(IncompleteRestoreText(file_name_, target_));
    // A name that turned up meanwhile is never replaced.
    if (!platform::RenameNoReplace(database, target_)) {
      if (errno == EEXIST) throw std::runtime_error(ExistsText());
      throw std::runtime_error("Cannot move the restored database to " + platform::Quoted(target_) + ". " +
                               std::strerror(errno));
    }
    RemoveDatabaseFolder();
    platform::MessageBeep();
    ReportLine("Restore complete!");
  }

  // A restore makes a new database; the server would refuse to replace one
  // in words of its own tool's switches.
  std::string ExistsText() const {
    return "The database " + platform::Quoted(target_) +
           " already exists: a restore creates a new database and never replaces one. Move or rename it, then "
           "restore again.";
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

  // Removes the folder in which the server restored, with whatever the
  // server made in it: a database that did not end complete, readable or
  // not, never stays.
  void RemoveDatabaseFolder() {
    if (!database_folder_) return;
    const std::string error = database_folder_->Remove();
    if (!error.empty())
      ReportLine("Failed to delete the restored database in " + platform::Quoted(database_folder_->Path()) + ": " + error);
    database_folder_.reset();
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
  // The database the restore makes, beside the backup.
  std::string target_;
  std::optional<DatabaseWorkFolder> database_folder_;
};

}  // namespace

void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog) {
  RestoreRun(Task, FileName, OnLog).Perform();
}

}  // namespace app
