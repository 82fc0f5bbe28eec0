#pragma once
// The main window: the backup tasks of the settings file, one shown at a
// time in the task group for editing, and the actions on it (new, delete,
// backup now, restore, scheduled task, test mail). There is no save button:
// the shown task is written back when the user switches tasks, creates one,
// starts a backup or a restore, opens the scheduled task, sends the test
// mail, or closes the window. Every action shows its error in the error box
// and leaves the window as it was.
#include <QWidget>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class TDirDialog;
class TDLGLog;
class TPasswordEdit;

class TMain : public QWidget {
  Q_OBJECT

 public:
  // The window with its log window, both hidden.
  explicit TMain(QWidget* parent = nullptr);

  // The name of the task shown in the fields; empty when none is shown.
  const std::string& CurrentTask() const { return FCurrentTask; }

  // The log window of the backups and restores started here; it lives as
  // long as the main window.
  TDLGLog& LogWindow() const { return *DLGLog; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  // The file dialog of "Restore backup", made afresh for each restore.
  std::unique_ptr<QFileDialog> NewSelectBackupDialog();
  void ConnectHandlers();

  void FormShow();
  void LBTaskListClick();
  void BTNewClick();
  void BTDeleteClick();
  void BTBrowseDBClick();
  void BTBrowseRepositoryClick();
  void DDRepositoryShowDialog(std::string& SelectedName);
  void CBSendMailClick();
  void btnCreateClick();
  void btnRestoreClick();
  void BTCreateTaskClick();
  void btnTestEmailClick();

  void EnableTaskControls(bool Enabled);
  void LoadTaskToForm(const std::string& TaskName);
  void SaveFormToTask(const std::string& TaskName);
  void ClearTaskFields();
  void RefreshTaskList();
  void SelectTask(const std::string& TaskName);

  std::string FCurrentTask;
  bool FShown = false;
  // True while the test mail is under way: the window is disabled and does not close.
  bool FBusy = false;

  QLabel* LBackupTasks = nullptr;
  QComboBox* cbbTask = nullptr;
  QPushButton* BTNew = nullptr;
  QPushButton* BTDelete = nullptr;
  QGroupBox* GBTaskSettings = nullptr;
  QLineEdit* LEServer = nullptr;
  QLineEdit* LEUser = nullptr;
  QLabel* lblPassword = nullptr;
  TPasswordEdit* LEPassword = nullptr;
  QLineEdit* LEDB = nullptr;
  QPushButton* BTBrowseDB = nullptr;
  QLineEdit* LEBackupLocation = nullptr;
  QPushButton* BTBrowseRepository = nullptr;
  QCheckBox* CBCreateZip = nullptr;
  QCheckBox* CBRestoreTest = nullptr;
  QCheckBox* CBSendMail = nullptr;
  QGroupBox* grpEmail = nullptr;
  QLineEdit* edtSMTPServer = nullptr;
  QLineEdit* LESMTPUser = nullptr;
  QLabel* lblSMTPPassword = nullptr;
  TPasswordEdit* LESMTPPass = nullptr;
  QLineEdit* LESender = nullptr;
  QLineEdit* edtMailTo = nullptr;
  QPushButton* btnTestEmail = nullptr;
  QPushButton* btnCreate = nullptr;
  QPushButton* btnRestore = nullptr;
  QPushButton* BTCreateTask = nullptr;

  QFileDialog* ODDatabase = nullptr;
  TDirDialog* DDRepository = nullptr;
  TDLGLog* DLGLog = nullptr;
};

}  // namespace ui
