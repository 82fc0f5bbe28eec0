#pragma once
// A restore run: turns a backup file back into a database. A compressed
// backup (".fbkz") or backup archive (".zlib") is first decompressed into a
// work file next to it (restore_work_file.h), which is removed at the end.
// The database server then restores the backup into a new database beside
// it with the backup's base name and ".fdb" (X.gbk and X.fbkz both give
// X.fdb), page size 16384, verbose; it refuses when that database exists. A
// backup in a folder that other users could rearrange is not restored (see
// repository_safety.h). The restore is complete only when the server's task
// ran to its end and the database it made is online (restored_database.h): a
// backup cut short leaves it shut down, and the run then reports "Backup
// "<file>" is cut short: the restored database "<database>" is
// incomplete" and "Restore failed!". Every step and every line of the
// server's output is reported through OnLog; nothing else is written.
#include <string>

#include "app/common/log_event.h"
#include "app/tasks/task_settings.h"

namespace app {

// Restores FileName with the server, user and password of Task. Handles
// every error itself (reported, then "Restore failed!"); never raises for a
// failed restore. A database that this run's restore left incomplete (shut
// down) is removed before "Restore failed!"; one the server restored from
// another file than the work file (its name was taken meanwhile) too. An
// OnLog answer of false asks the run to stop at its next step or after the
// next line of the server; the server's lines after it are not reported,
// the server's task runs to its end, and the run removes the database it
// restored and its decompressed file before it reports "Restore aborted by
// user!".
void PerformRestore(TBackupTaskSettings Task, const std::string& FileName, const TLogEvent& OnLog);

}  // namespace app
