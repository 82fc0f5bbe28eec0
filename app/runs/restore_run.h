#pragma once
// A restore run: turns a backup file back into a database. A compressed
// backup (".fbkz") or backup archive (".zlib") is first decompressed into a
// work file next to it (restore_work_file.h), which is removed at the end.
// The database server then restores the backup into a new database beside
// it with the backup's base name and ".fdb" (X.gbk and X.fbkz both give
// X.fdb), page size 16384, verbose. A backup in a folder that other users
// could rearrange, or whose path passes a link they could re-point, is not
// restored (see repository_safety.h); the server is given the paths as they
// resolved. A restore never replaces anything: a target that exists is
// refused ("The database "<X.fdb>" already exists"), and so is a second
// restore into a target while one runs ("A restore into "<X.fdb>" is already
// running"). The server creates the database in a work folder of the run
// beside the target ("X.fdb.restoring-" and six random letters or digits,
// see database_work_folder.h), from which the complete database is moved to
// its name without replacing one that appeared meanwhile; the folder goes at
// the end with whatever is in it, and a restore killed meanwhile leaves it
// for the next restore into the same target to remove. The restore is
// complete only when the server's task ran to its end and the database it
// made is online (restored_database.h): a backup cut short leaves it shut
// down, and the run then reports "Backup "<file>" is cut short: the
// restored database "<database>" is incomplete" and "Restore failed!". Every
// step and every line of the server's output is reported through OnLog;
// nothing else is written.
#include <string>

#include "app/common/log_event.h"
#include "app/tasks/task_settings.h"

namespace app {

// Restores FileName with the server, user and password of Task. Handles
// every error itself (reported, then "Restore failed!"); never raises for a
// failed restore. A database that this run's restore made and that did not
// end complete (shut down, unreadable, cut short by a full disk, restored
// from another file than the work file because its name was taken
// meanwhile) is removed before "Restore failed!"; nothing else is. An
// OnLog answer of false asks the run to stop at its next step or after the
// next line of the server; the server's lines after it are not reported,
// the server's task runs to its end, and the run removes the database it
// restored and its decompressed file before it reports "Restore aborted by
// user!".
void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog);

}  // namespace app
