#pragma once
// The main window: the backup tasks of the settings file, one shown at a
// time in the task group for editing, and the actions on it (new, delete,
// backup now, restore, scheduled task, test mail). There is no save button:
// the shown task is written back when the user switches tasks, creates one,
// starts a backup or a restore, opens the scheduled task, sends the test
// mail, or closes the window. A save writes only the keys whose field now
// differs from what it was loaded with, so keys that another window, the
// command line or an editor changed meanwhile keep the file's value. Every
// action shows its error in the error box and leaves the window as it was.
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  // The task as the fields show it, key by key in the order of the save:
  // passwords in plain text, check boxes as "1" or "0", and "Sender" empty
  // while it shows the default that the load put in for an empty one.
  std::vector<std::pair<std::string, std::string>> FormValues() const;
  // The first folder that exists of the task's repository, its last
  // backup's folder and its database's folder; empty when none does.
  QString TaskFolder() const;
  void ClearTaskFields();
  void RefreshTaskList();
  void SelectTask(const std::string& TaskName);

  std::string FCurrentTask;
  // The fields' values as loaded or last saved, by key; empty while the
  // fields hold a task that was never saved, whose keys are all written.
  std::map<std::string, std::string> FLoaded;
  // The default sender that the load showed for an empty "Sender".
  std::string FDefaultSenderShown;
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
