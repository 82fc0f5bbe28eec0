// The main window's backup and restore: both run on a worker of the log
// window, which the main window shows modally until the user closes it.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/runs/skip_flags.h"
#include "app/tasks/settings_file.h"
#include "app/tasks/task_settings.h"
#include "app/ui/log_window.h"
#include "app/ui/main_window.h"
#include "platform/message_box.h"

namespace ui {

void TMain::btnCreateClick() {
  SaveFormToTask(FCurrentTask);
  app::SkipRestoreTest = CBRestoreTest->isChecked() &&
                         platform::MessageBox("Vardeck", "Confirm to perform restore test?",
                                              platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDNO;
  app::SkipMail = true;
  app::TBackupTaskSettings task;
  app::LoadTaskSettings(FCurrentTask, task);
  DLGLog->RunBackup(task);
}

void TMain::btnRestoreClick() {
  // Saved first, so the restore uses the values the window shows.
  SaveFormToTask(FCurrentTask);
  const QString lastBackup = QString::fromStdString(app::ReadIniString(FCurrentTask, "LastBackup"));
  std::unique_ptr<QFileDialog> dlgSelectBackup = NewSelectBackupDialog();
  const QString folder = TaskFolder();
  if (!folder.isEmpty()) dlgSelectBackup->setDirectory(folder);
  // The last backup is offered where the dialog opens.
  if (!lastBackup.isEmpty() && !folder.isEmpty() && QFileInfo(lastBackup).absoluteDir() == QDir(folder))
    dlgSelectBackup->selectFile(lastBackup);
  if (dlgSelectBackup->exec() != QDialog::Accepted) return;
  const std::string file_name = dlgSelectBackup->selectedFiles().value(0).toStdString();
  app::TBackupTaskSettings task;
  app::LoadTaskSettings(FCurrentTask, task);
  DLGLog->RunRestore(task, file_name);
}

}  // namespace ui
