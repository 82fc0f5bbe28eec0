#pragma once
// Runs: backup and restore runs of a task through the database server's
// service manager, their file names, work files, backup log and lock. Stands on
// archive, mail, notice, tasks, common and the database client layer.
//
// A backup run: one backup of a task's database into its repository by the
// database server's service manager, optionally proved by a test restore and
// compressed, remembered as the task's "LastBackup" and appended to the
// repository's backup log "vardeck.log". A failed run also starts the
// failure notice as a second process and mails the failure.
//
// A run holds a lock named after the settings file and the task, so a second
// run of the same task meanwhile does nothing but say so to its log callback;
// runs of different tasks, and of tasks of one name in two settings files, go
// in parallel. A run of no task (TaskName empty, as the file verbs
// make) locks its database file instead, records no "LastBackup" and starts
// no failure notice. A task missing its user, password, server, repository
// or database does nothing either; the log callback is told why, in the
// words of RunBackupTask's message. A run whose lock cannot be made at all
// (its lock folder is not a private folder of this user: another user made
// it first) fails with that reason before anything is made: logged, noticed
// and mailed like any failed run. Errors of the backup itself end in the
// log. A reason that fails the run before the server is asked anything (its
// lock, its repository, what the server's account lacks there, each with its
// mend) also goes to the notice, and leaves the run, as does an error while
// writing "LastBackup" or the backup log; they leave it only at its end: the
// log, the notice and the mail go all the same.
// A "LastBackup" that the settings file cannot take (a full disk, a lock that
// another user holds on it) fails the run, a backup made or not, with the
// error in its record. Every run clears the Skip flags
// (app/runs/skip_flags.h) at its end.
//
// The end of a run: "LastBackup"; the run's record appended to the backup log
// (a failed run's up to its failure banner); the failure notice; the failure
// mail with the log attached as the run's own descriptor reads it; then what
// the notice and the mail logged and the closing empty line of a failed run.
// A run whose log is refused sends its mail before the notice starts, and a
// mail that fails then goes to the notice and leaves the run with the log's
// error.
//
// Each run first refuses a repository that other users could rearrange, or
// whose path passes a link that they could re-point (repository_safety.h):
// the run fails with the message, before the server is asked, and leaves the
// repository untouched: nothing is created or written in it, not even the
// backup log; the refusal goes to the caller (the error box), the notice and
// the mail instead. A repository accepted is used as its path resolved,
// without links, by the run and by the server; the log names that folder
// when it differs from "Location". The run then removes from its repository
// the backups and the temporary files of compressions that runs killed
// midway left there, and the test restores of its database that killed
// runs left (never one still in
// use, nor a file of a name the program does not make, nor one that another
// user made). It creates a missing repository private to its user and open
// to the server's account (repository_folder.h), and its backup file private
// from the start, under a name no backup carries until the server has
// written it whole (backup_file_reservation.h). The test restore's database is
// made in a work folder of the run (database_work_folder.h), which goes with
// it; a name planted where that folder is to be fails the test restore. A backup file that the server's backup finds
// replaced by another file or a link fails the run and is named by no
// "LastBackup". A backup log that is not a regular file of the run's user
// with one name is never written through (backup_log_file.h). When the log
// is refused or cannot be written whole (a full disk), the reason leaves the
// run, the failure notice starts and gives it, and the failure mail goes
// without the log, saying why; a run that failed in nothing else gives that
// reason as its failure in the mail. In a process that takes its termination
// signals itself (the command line's task run does, see
// platform/termination_signals.h) a signal fails the run with "Backup
// interrupted by signal SIGTERM" (or SIGINT, SIGHUP): a service
// task under way runs to its end unshown, as after an abort, since the
// server finishes it anyway; then a test-restore database goes, a
// compression under way stops and leaves nothing, a backup that the server
// finished stays and is named by "LastBackup", and the rest goes as after
// any failure.
#include <string>

#include "app/common/log_event.h"
#include "app/tasks/task_settings.h"

namespace app {

// Runs the backup of Task. Verbose asks the server for verbose output and
// logs four more progress lines. OnLog receives every log line (Batched for
// the server's output lines) and the compression's percentages; answering
// false asks the run to stop after the current server line: the server's
// task runs to its end unshown, the run removes its backup and test-restore
// files, logs that it was aborted, and writes nothing else. It may be empty.
void PerformBackup(TBackupTaskSettings Task, bool Verbose, const TLogEvent& OnLog);

// The command-line run: the task TaskName from the settings file, not
// verbose, without a log callback. A run that cannot start does nothing but
// say why in a message box (standard error without a display), naming the
// task and the cause: a name without a section ("Cannot run backup task
// "<task>": the settings file "<path>" has no such task.") or a missing value
// ("...: it has no value for "Server" in the settings file "<path>."). A
// task that is running already stays silent. A lock folder that is not ours
// fails the run ("...: the lock folder "/tmp/vardeck-1000" belongs to
// another user.").
void RunBackupTask(const std::string& TaskName);

}  // namespace app
