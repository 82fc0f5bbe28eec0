// The controls of the main window, their texts, layout and tab order.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/ui/dir_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/password_edit.h"

namespace ui {

namespace {

// Each helper here gives the new widget its parent, so the parent owns and deletes it; the object
// name is set so the widget can be found by that name.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

// An edit with its label above it, both in a column of their own.
template <class Edit = QLineEdit>
Edit* LabelledEdit(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption,
                   QLabel** labelOut = nullptr, const char* labelName = nullptr) {
  // The column is a new layout with no parent until layout->addLayout takes it over, and then it
  // lives and dies with the form's layouts.
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* label = new QLabel(caption, parent);
  // Only the two password captions are given a name, since lblPassword and lblSMTPPassword are the
  // only labels the window keeps pointers to.
  if (labelName != nullptr) label->setObjectName(labelName);
  auto* edit = new Edit(parent);
  edit->setObjectName(name);
  // The buddy makes focus that is sent to the label land on the edit beneath it.
  label->setBuddy(edit);
  column->addWidget(label);
  column->addWidget(edit);
  layout->addLayout(column);
  // The label is handed out only to callers that ask for it; the others leave it to the layout and
  // its parent.
  if (labelOut != nullptr) *labelOut = label;
  return edit;
}

QHBoxLayout* Row(QBoxLayout* parent) {
  auto* row = new QHBoxLayout;
  parent->addLayout(row);
  return row;
}

}  // namespace

void TMain::CreateControls() {
  // The top-level layout is given the window itself, so it sizes all rows to the window.
  auto* form = new QVBoxLayout(this);

  LBackupTasks = new QLabel("Backup tasks", this);
  LBackupTasks->setObjectName("LBackupTasks");
  form->addWidget(LBackupTasks);
  QHBoxLayout* taskRow = Row(form);
  cbbTask = new QComboBox(this);
  cbbTask->setObjectName("cbbTask");
  // The task list can only be chosen from, not typed into.
  cbbTask->setEditable(false);
  // Stretch 1 gives the combo box all the spare width, so New and Delete keep their natural size.
  taskRow->addWidget(cbbTask, 1);
  BTNew = Button(this, "BTNew", "New");
  BTDelete = Button(this, "BTDelete", "Delete");
  taskRow->addWidget(BTNew);
  taskRow->addWidget(BTDelete);
  LBackupTasks->setBuddy(cbbTask);

  GBTaskSettings = new QGroupBox("Task settings", this);
  GBTaskSettings->setObjectName("GBTaskSettings");
  // Stretch 1 gives the settings group the spare height when the window grows.
  form->addWidget(GBTaskSettings, 1);
  auto* group = new QVBoxLayout(GBTaskSettings);

  QHBoxLayout* connection = Row(group);
  LEServer = LabelledEdit(GBTaskSettings, connection, "LEServer", "Server name or ip");
  LEUser = LabelledEdit(GBTaskSettings, connection, "LEUser", "User name");
  LEPassword = LabelledEdit<TPasswordEdit>(GBTaskSettings, connection, "LEPassword", "Password", &lblPassword,
                                           "lblPassword");

  QHBoxLayout* database = Row(group);
  LEDB = LabelledEdit(GBTaskSettings, database, "LEDB", "Firebird / Interbase database file or alias");
  BTBrowseDB = Button(GBTaskSettings, "BTBrowseDB", "Browse");
  // Each label sits above its edit, so the button is aligned to the bottom to line up with the
  // edit and not with the caption.
  database->addWidget(BTBrowseDB, 0, Qt::AlignBottom);

  QHBoxLayout* repository = Row(group);
  LEBackupLocation = LabelledEdit(GBTaskSettings, repository, "LEBackupLocation", "Backup repository");
  BTBrowseRepository = Button(GBTaskSettings, "BTBrowseRepository", "Browse");
  repository->addWidget(BTBrowseRepository, 0, Qt::AlignBottom);

  QHBoxLayout* options = Row(group);
  CBCreateZip = CheckBox(GBTaskSettings, "CBCreateZip", "Compress backup");
  CBRestoreTest = CheckBox(GBTaskSettings, "CBRestoreTest", "Restore test");
  options->addWidget(CBCreateZip);
  options->addWidget(CBRestoreTest);
  // The stretch keeps both check boxes packed to the left.
  options->addStretch();
  CBSendMail = CheckBox(GBTaskSettings, "CBSendMail", "Send error notification e-mail");
  group->addWidget(CBSendMail);

  // The mail group has no title of its own; the CBSendMail box just above it serves as its
  // heading.
  grpEmail = new QGroupBox(GBTaskSettings);
  grpEmail->setObjectName("grpEmail");
  group->addWidget(grpEmail);
  auto* mail = new QVBoxLayout(grpEmail);
  edtSMTPServer = LabelledEdit(grpEmail, mail, "edtSMTPServer", "SMTP server");
  QHBoxLayout* login = Row(mail);
  LESMTPUser = LabelledEdit(grpEmail, login, "LESMTPUser", "Username");
  LESMTPPass = LabelledEdit<TPasswordEdit>(grpEmail, login, "LESMTPPass", "Password", &lblSMTPPassword,
                                           "lblSMTPPassword");
  LESender = LabelledEdit(grpEmail, mail, "LESender", "Sender");
  edtMailTo = LabelledEdit(grpEmail, mail, "edtMailTo", "E-Mail address");
  btnTestEmail = Button(grpEmail, "btnTestEmail", "Send test message");
  mail->addWidget(btnTestEmail, 0, Qt::AlignRight);

  QHBoxLayout* actions = Row(group);
  btnCreate = Button(GBTaskSettings, "btnCreate", "Backup now");
  btnRestore = Button(GBTaskSettings, "btnRestore", "Restore backup");
  BTCreateTask = Button(GBTaskSettings, "BTCreateTask", "Scheduled task");
  actions->addWidget(btnCreate);
  actions->addWidget(btnRestore);
  // The stretch pushes "Scheduled task" to the right edge, away from the two run buttons.
  actions->addStretch();
  actions->addWidget(BTCreateTask);

  // Made once and kept for the window's life, so each browse reopens it where the last one left
  // off.
  ODDatabase = new QFileDialog(this, "Select database for backup");
  ODDatabase->setObjectName("ODDatabase");
  ODDatabase->setOption(QFileDialog::DontUseNativeDialog);
  // ExistingFile accepts a single file that already exists, never a new name.
  ODDatabase->setFileMode(QFileDialog::ExistingFile);
  ODDatabase->setNameFilter("Firebird database (*.gdb *.fdb)");

  DDRepository = new TDirDialog(this);
  DDRepository->setObjectName("DDRepository");
  DDRepository->Promt = "Select backup repository";
  DDRepository->Options = {ddoNewStyle};
  DDRepository->InitialDirectory = idDrives;
  // The directory dialog calls back into the window when it is shown, handing it the selected name
  // by reference to adjust.
  DDRepository->OnShowDialog = [this](std::string& SelectedName) { DDRepositoryShowDialog(SelectedName); };

}

// A new dialog each time means a folder or file chosen for one restore does not carry into the
// next; the unique_ptr deletes it, which also removes it from the window's children.
std::unique_ptr<QFileDialog> TMain::NewSelectBackupDialog() {
  auto dlgSelectBackup = std::make_unique<QFileDialog>(this, "Select backup for restore");
  dlgSelectBackup->setObjectName("dlgSelectBackup");
  dlgSelectBackup->setOption(QFileDialog::DontUseNativeDialog);
  dlgSelectBackup->setFileMode(QFileDialog::ExistingFile);
  // A file name typed without an extension gets ".fbk" appended.
  dlgSelectBackup->setDefaultSuffix("fbk");
  // The first filter is the one shown at first, and it covers all four backup extensions at once.
  dlgSelectBackup->setNameFilters({"Backup (*.fbk *.gbk *.zlib *.fbkz)", "Firebird backup (*.fbk)",
                                   "Interbase backup (*.gbk)", "Backup archive (*.zlib)",
                                   "Compressed backup (*.fbkz)"});
  return dlgSelectBackup;
}

void TMain::SetTabOrder() {
  const QList<QWidget*> order = {cbbTask,          BTNew,         BTDelete,      LEServer,      LEUser,
                                 LEPassword,       LEDB,          BTBrowseDB,    LEBackupLocation,
                                 BTBrowseRepository, CBCreateZip, CBRestoreTest, CBSendMail,    edtSMTPServer,
                                 LESMTPUser,       LESMTPPass,    LESender,      edtMailTo,     btnTestEmail,
                                 btnCreate,        btnRestore,    BTCreateTask};
  // Each widget is chained to the one before it, so the 22 widgets take 21 calls, from (cbbTask,
  // BTNew) to (btnRestore, BTCreateTask); it must run after CreateControls has set every pointer.
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace ui
