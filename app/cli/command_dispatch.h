#pragma once
// Command line: start-up, the parsing of switches, the dispatch of the one
// command of a run, elevation and the usage text; main.cpp here is the vardeck
// program. Stands on every other wing.
//
// The one command of a command-line run.
namespace app {

// Carries out the command named by the parameters, the first matching row
// deciding:
//   "?" or "HELP" anywhere                  usage text
//   "ERROR" first, task                     the backup error notice of the task
//   "CREATESCHEDULE" first, task            creates the task's scheduled job (default trigger)
//   "CREATESCHEDULE2" first, task           creates the task's scheduled job (relaxed trigger)
//   "DELETESCHEDULE" first, task            deletes the task's scheduled job
//   "SHOWSCHEDULE" first, task              shows the task's scheduled job
//   "MAILPASSWORD" first, task, password    stores the task's mail password
//                                           ("-": the first line of standard input)
//   "MAILPASSWORD" first, task (no more)    clears the task's mail password
//   "MAILTEST" first, task                  sends the task's test mail
//   "EXPLORER" first, REG|REMOVE [SYSTEM]   registers or removes the file types
//                                           (another or no second word: usage text)
//   "BACKUP" first, database file           backs the file up in the log window
//   "RESTORE" first, backup file            restores the file in the log window
//   anything else                           runs the backup task named by parameter 1
// The task run listens for SIGTERM, SIGINT and SIGHUP: one of them stops it
// as a failed run (app/runs/backup_run.h), after which the caller ends the
// process by that signal.
// The command's parameters stop before a trailing "/elevated", the mark of
// the copy restarted with administrator rights, so that copy does what the
// command as typed asked for. An error of the command is shown in a message
// box with the error icon; none leaves this function.
void ProcessCommandLine();

}  // namespace app
