/*
 * Edits backup tasks stored as sections of the settings file. The combo box lists the section
 * names; LBTaskListClick saves the form into the task being left and loads the chosen one.
 * SaveFormToTask writes only the values that differ from FLoaded, which is the snapshot taken at
 * load or at the last write. FCurrentTask names the task the form shows: when it is empty, the
 * task group is disabled and nothing is saved. Each button handler runs under RunGuarded, so its
 * errors become error boxes, and the test mail runs in the background while FBusy blocks closing.
 */
#include "app/ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/common/app_message.h"
#include "app/common/machine_identity.h"
#include "app/mail/send_test_mail.h"
#include "app/schedule/scheduled_task.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "app/tasks/task_name_rule.h"
#include "app/ui/background_call.h"
#include "app/ui/dir_dialog.h"
#include "app/ui/guarded_slot.h"
#include "app/ui/log_window.h"
#include "app/ui/password_edit.h"
#include "app/ui/wait_cursor.h"
#include "platform/ascii_case.h"
#include "platform/message_box.h"
#include "platform/version.h"

namespace ui {

namespace {

// "v<major>.<minor>" of the program's version.
QString GetVersionText() {
  // Both stay 0 unless the version starts with two dot-separated numbers; "2.5.1" gives "v2.5".
  unsigned major = 0, minor = 0;
  std::sscanf(platform::ProgramVersion().c_str(), "%u.%u", &major, &minor);
  return QString("v%1.%2").arg(major).arg(minor);
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

void ShowError(const std::string& message) { app::ShowAppMessage(message, platform::MB_ICONERROR); }

// Enables or disables a group and every control directly inside it.
void EnableGroup(QWidget* group, bool enabled) {
  group->setEnabled(enabled);
  // Only direct children are set; controls nested deeper follow their parent, because Qt disables
  // the children of a disabled widget.
  for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->setEnabled(enabled);
}

}  // namespace

TMain::TMain(QWidget* parent) : QWidget(parent) {
  setObjectName("Main");
  setWindowTitle("Backup utility");
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  CreateControls();
  DLGLog = new TDLGLog(this);
  SetTabOrder();
  ConnectHandlers();
  // No task is loaded yet, so the task group starts disabled and the mail group follows the
  // unchecked box.
  EnableTaskControls(false);
  CBSendMailClick();
  const QSize size = sizeHint();
  setFixedSize(std::max(size.width(), 450), std::max(size.height(), 551));
}

void TMain::ConnectHandlers() {
  // Connects a signal to a member handler wrapped in RunGuarded; the signal's arguments are
  // dropped.
  const auto on = [this](auto* sender, auto signal, void (TMain::*handler)()) {
    connect(sender, signal, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
  };
  on(cbbTask, &QComboBox::activated, &TMain::LBTaskListClick);
  on(BTNew, &QPushButton::clicked, &TMain::BTNewClick);
  on(BTDelete, &QPushButton::clicked, &TMain::BTDeleteClick);
  on(BTBrowseDB, &QPushButton::clicked, &TMain::BTBrowseDBClick);
  on(BTBrowseRepository, &QPushButton::clicked, &TMain::BTBrowseRepositoryClick);
  on(CBSendMail, &QCheckBox::toggled, &TMain::CBSendMailClick);
  on(btnCreate, &QPushButton::clicked, &TMain::btnCreateClick);
  on(btnRestore, &QPushButton::clicked, &TMain::btnRestoreClick);
  on(BTCreateTask, &QPushButton::clicked, &TMain::BTCreateTaskClick);
  on(btnTestEmail, &QPushButton::clicked, &TMain::btnTestEmailClick);
}

void TMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // FShown limits the centring, the version in the title and the first task load to the first
  // show.
  if (FShown) return;
  FShown = true;
  if (QScreen* desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
  RunGuarded([this] { FormShow(); });
}

void TMain::closeEvent(QCloseEvent* event) {
  // FBusy is set while a test mail runs, and the close is refused until it ends.
  if (FBusy) {
    event->ignore();
    return;
  }
  try {
    SaveFormToTask(FCurrentTask);
  } catch (const std::exception& error) {
    // A failed save is shown, but the window still closes.
    ShowError(error.what());
  }
  event->accept();
}

void TMain::FormShow() {
  setWindowTitle(windowTitle() + " (" + GetVersionText() + ")");
  RefreshTaskList();
  if (cbbTask->count() > 0) {
    cbbTask->setCurrentIndex(0);
    LBTaskListClick();
  }
}

void TMain::RefreshTaskList() {
  // The position is kept, not the name: after a deletion the same index can point at another task,
  // and an index past the end becomes -1.
  const int selected = cbbTask->currentIndex();
  cbbTask->clear();
  for (const std::string& name : app::ReadIniSectionNames()) cbbTask->addItem(QString::fromStdString(name));
  cbbTask->setCurrentIndex(selected < cbbTask->count() ? selected : -1);
}

void TMain::SelectTask(const std::string& TaskName) {
  for (int i = 0; i < cbbTask->count(); ++i) {
    // Matching ignores case; when nothing matches, the selection is cleared.
    if (platform::EqualIgnoringCase(cbbTask->itemText(i).toStdString(), TaskName)) {
      cbbTask->setCurrentIndex(i);
      return;
    }
  }
  cbbTask->setCurrentIndex(-1);
}

void TMain::LBTaskListClick() {
  // FCurrentTask still names the task being left here, so its edits are kept before the switch.
  if (!FCurrentTask.empty()) SaveFormToTask(FCurrentTask);
  if (cbbTask->currentIndex() < 0) {
    FCurrentTask.clear();
    EnableTaskControls(false);
    return;
  }
  FCurrentTask = cbbTask->currentText().toStdString();
  LoadTaskToForm(FCurrentTask);
}

void TMain::LoadTaskToForm(const std::string& TaskName) {
  SetText(LEUser, app::ReadIniString(TaskName, "User"));
  SetText(LEPassword, app::DecryptPassword(app::ReadIniString(TaskName, "Pass")));
  SetText(LEServer, app::ReadIniString(TaskName, "Server"));
  SetText(LEBackupLocation, app::ReadIniString(TaskName, "Location"));
  SetText(LEDB, app::ReadIniString(TaskName, "DB"));
  SetText(edtMailTo, app::ReadIniString(TaskName, "Address"));
  SetText(edtSMTPServer, app::ReadIniString(TaskName, "MailServer"));
  CBRestoreTest->setChecked(app::ReadIniBool(TaskName, "RestoreTest"));
  CBCreateZip->setChecked(app::ReadIniBool(TaskName, "DoArchive"));
  CBSendMail->setChecked(app::ReadIniBool(TaskName, "DoSendMail"));
  SetText(LESMTPUser, app::ReadIniString(TaskName, "MailUser"));
  SetText(LESMTPPass, app::DecryptPassword(app::ReadIniString(TaskName, "MailPass")));
  const std::string sender = app::ReadIniString(TaskName, "Sender");
  // Remembers the default sender shown for a section without Sender, so that FormValues writes
  // back an empty value while the user leaves it unchanged.
  FDefaultSenderShown = sender.empty() ? app::DefaultSender() : std::string();
  SetText(LESender, sender.empty() ? FDefaultSenderShown : sender);
  const auto values = FormValues();
  // The snapshot holds the form as just loaded, with passwords in plain text as the fields show
  // them.
  FLoaded = {values.begin(), values.end()};
  CBSendMailClick();
  EnableTaskControls(true);
}

std::vector<std::pair<std::string, std::string>> TMain::FormValues() const {
  const auto flag = [](const QCheckBox* box) { return std::string(box->isChecked() ? "1" : "0"); };
  const std::string sender = Text(LESender);
  return {{"User", Text(LEUser)},
          {"Pass", Text(LEPassword)},
          {"Server", Text(LEServer)},
          {"Location", Text(LEBackupLocation)},
          {"Address", Text(edtMailTo)},
          {"MailServer", Text(edtSMTPServer)},
          {"DB", Text(LEDB)},
          {"DoSendMail", flag(CBSendMail)},
          {"RestoreTest", flag(CBRestoreTest)},
          {"DoArchive", flag(CBCreateZip)},
          {"Sender", sender == FDefaultSenderShown ? std::string() : sender},
          {"MailUser", Text(LESMTPUser)},
          {"MailPass", Text(LESMTPPass)}};
}

void TMain::SaveFormToTask(const std::string& TaskName) {
  if (TaskName.empty()) return;
  // Example: when only Server was edited, exactly one key is written. Only Pass and MailPass are
  // encrypted, and FLoaded takes the plain value so that later comparisons still match.
  for (const auto& [key, value] : FormValues()) {
    const auto loaded = FLoaded.find(key);
    if (loaded != FLoaded.end() && loaded->second == value) continue;
    const bool password = key == "Pass" || key == "MailPass";
    app::WriteIniString(TaskName, key, password ? app::EncryptPassword(value) : value);
    FLoaded[key] = value;
  }
}

QString TMain::TaskFolder() const {
  // Returns the first existing folder among the backup location, the parent of LastBackup and the
  // parent of the database path, or an empty string when none exists.
  const std::string lastBackup = FCurrentTask.empty() ? std::string() : app::ReadIniString(FCurrentTask, "LastBackup");
  for (const std::filesystem::path& folder : {std::filesystem::path(Text(LEBackupLocation)),
                                             std::filesystem::path(lastBackup).parent_path(),
                                             std::filesystem::path(Text(LEDB)).parent_path()}) {
    // The error_code overload keeps is_directory from throwing on unreadable paths.
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
      return QString::fromStdString(folder.lexically_normal().string());
  }
  return QString();
}

void TMain::EnableTaskControls(bool Enabled) { EnableGroup(GBTaskSettings, Enabled); }

void TMain::CBSendMailClick() {
  // Every descendant follows the checkbox, not only direct children.
  for (QWidget* control : grpEmail->findChildren<QWidget*>()) control->setEnabled(CBSendMail->isChecked());
  grpEmail->setEnabled(CBSendMail->isChecked());
}

void TMain::ClearTaskFields() {
  // The SMTP server, mail user, mail password and sender fields keep their text.
  for (QLineEdit* field : {LEUser, static_cast<QLineEdit*>(LEPassword), LEServer, LEBackupLocation, LEDB, edtMailTo})
    field->clear();
  CBSendMail->setChecked(false);
  CBCreateZip->setChecked(false);
  CBRestoreTest->setChecked(false);
  CBSendMailClick();
}

void TMain::BTNewClick() {
  // The current task is saved before the prompt, so this save is kept even when the prompt is
  // cancelled.
  if (cbbTask->currentIndex() >= 0) SaveFormToTask(FCurrentTask);
  bool confirmed = false;
  const std::string TaskName =
      QInputDialog::getText(this, "New task", "Task name", QLineEdit::Normal, QString(), &confirmed).toStdString();
  if (!confirmed) return;
  // A non-empty answer from TaskNameFault is the message to show.
  if (const std::string fault = app::TaskNameFault(TaskName); !fault.empty()) {
    ShowError(fault);
    return;
  }
  // A name that matches an existing section, ignoring case, selects that task and creates nothing.
  for (const std::string& existing : app::ReadIniSectionNames()) {
    if (!platform::EqualIgnoringCase(existing, TaskName)) continue;
    RefreshTaskList();
    SelectTask(existing);
    LBTaskListClick();
    app::ShowAppMessage("The task \"" + existing + "\" exists already and is shown now; nothing was changed.",
                        platform::MB_ICONINFORMATION);
    return;
  }
  SetText(LEUser, "SYSDBA");
  SetText(LEServer, "127.0.0.1");
  for (QLineEdit* field : {static_cast<QLineEdit*>(LEPassword), LEBackupLocation, LEDB, edtMailTo}) field->clear();
  CBRestoreTest->setChecked(false);
  CBCreateZip->setChecked(false);
  CBSendMail->setChecked(false);
  // With the snapshot empty, every key differs, so the save writes all of them and that creates
  // the section.
  FLoaded.clear();
  SaveFormToTask(TaskName);
  RefreshTaskList();
  SelectTask(TaskName);
  // With FCurrentTask set first, LBTaskListClick saves into the new task (nothing differs) and
  // then loads it back from the file; if SelectTask found no match, the index is -1 and the form
  // is disabled instead.
  FCurrentTask = TaskName;
  LBTaskListClick();
}

void TMain::BTDeleteClick() {
  if (cbbTask->currentIndex() < 0) return;
  app::EraseIniSection(cbbTask->currentText().toStdString());
  // The window forgets the task before the scheduled job is deleted, so an
  // error there cannot bring the erased section back with the next save.
  const std::string deleted = FCurrentTask;
  // No save runs between these steps, so the emptied fields are never written into a section.
  ClearTaskFields();
  cbbTask->setCurrentIndex(-1);
  FCurrentTask.clear();
  EnableTaskControls(false);
  RefreshTaskList();
  app::DeleteScheduledTaskByName(deleted);
}

void TMain::BTBrowseDBClick() {
  // The file dialog opens in the first existing task folder when there is one.
  if (const QString folder = TaskFolder(); !folder.isEmpty()) ODDatabase->setDirectory(folder);
  if (ODDatabase->exec() == QDialog::Accepted) LEDB->setText(ODDatabase->selectedFiles().value(0));
}

void TMain::BTBrowseRepositoryClick() {
  if (DDRepository->Execute()) SetText(LEBackupLocation, DDRepository->Directory);
}

// Answers with the backup location field's text.
void TMain::DDRepositoryShowDialog(std::string& SelectedName) { SelectedName = Text(LEBackupLocation); }

void TMain::BTCreateTaskClick() {
  if (FCurrentTask.empty()) return;
  // Saved first so that the scheduled job is created from what the form shows.
  SaveFormToTask(FCurrentTask);
  app::CreateScheduledTask(FCurrentTask, true, false);
}

void TMain::btnTestEmailClick() {
  WaitCursor hourglass;
  // SendTestMail gets only the task name, so the form is saved first to let it read current
  // values.
  SaveFormToTask(FCurrentTask);
  const std::string TaskName = FCurrentTask;
  // The window takes no input and stays open until the mail exchange has ended.
  struct Busy {
    TMain& window;
    explicit Busy(TMain& w) : window(w) {
      window.FBusy = true;
      window.setEnabled(false);
    }
    // Runs on unwind as well, so an error from the mail exchange still re-enables the window and
    // clears FBusy.
    ~Busy() {
      window.setEnabled(true);
      window.FBusy = false;
    }
  } busy(*this);
  // RunInBackground raises the mail error again on this thread, where the slot's RunGuarded shows
  // it.
  RunInBackground([&TaskName] { app::SendTestMail(TaskName); });
}

}  // namespace ui
