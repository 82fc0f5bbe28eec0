// The main window on real widgets and a real settings file, offscreen: the
// enable rules, loading and saving with enciphered passwords, the save
// points, new tasks and their names, delete with the scheduled job, the
// restore dialog's preset and the test mail off the window's thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QThread>
#include <QtTest/QTest>
#include <map>
#include <vector>

#include "app/common/machine_identity.h"
#include "app/schedule/task_scheduler.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/task_settings.h"
#include "tests/app/support/smtp_peer.h"
#include "tests/app/ui/main_window_fixture.h"
#include "tests/support/crontab_user.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The controls that follow the task group: each must be enabled exactly when a task is shown,
// labels included, and the state test checks every name here one by one.
const std::vector<const char*> kTaskControls = {
    "LEServer",     "LEUser",        "LEPassword",  "lblPassword", "LEDB",       "BTBrowseDB",
    "LEBackupLocation", "BTBrowseRepository", "CBCreateZip", "CBRestoreTest", "CBSendMail", "btnCreate",
    "btnRestore",   "BTCreateTask"};
// The controls that follow the mail switch: enabled only while a task is shown and its "send mail"
// box is checked.
const std::vector<const char*> kMailControls = {"edtSMTPServer", "LESMTPUser", "LESMTPPass", "lblSMTPPassword",
                                                "LESender",      "edtMailTo",  "btnTestEmail"};

using MainWindowTest = MainWindowFixture;

// Before the first show the caption is the bare title; the second show must not add the version a
// second time.
TEST_F(MainWindowTest, CaptionGainsTheVersionWhenFirstShown) {
  EXPECT_EQ(window_.windowTitle(), "Backup utility");
  window_.show();
  EXPECT_EQ(window_.windowTitle(), "Backup utility (v1.0)");
  window_.hide();
  window_.show();
  EXPECT_EQ(window_.windowTitle(), "Backup utility (v1.0)");
}

// Quiet and Loud differ only in DoSendMail, so choosing between them shows whether the mail group
// follows each loaded task and not only the check box.
TEST_F(MainWindowTest, TheTaskGroupIsEnabledWhileATaskIsShownAndTheMailGroupWhileMailIsOn) {
  PutIni("[Quiet]\nUser=SYSDBA\nDoSendMail=0\n[Loud]\nUser=SYSDBA\nDoSendMail=1\n");
  struct State {
    const char* name;
    std::function<void()> enter;
    bool taskControls;
    bool mailControls;
  };
  // The states are entered in this order and each builds on the one before. For example, "mail
  // switched off again" clicks the box that the step before it checked, and "after Delete" removes
  // Loud, the task shown at that point.
  const std::vector<State> states = {
      {"before the window shows", [] {}, false, false},
      {"first task shown, mail off", [this] { window_.show(); }, true, false},
      {"mail switched on by the user", [this] { Control<QCheckBox>("CBSendMail")->click(); }, true, true},
      {"mail switched off again", [this] { Control<QCheckBox>("CBSendMail")->click(); }, true, false},
      {"task with mail on chosen", [this] { Choose("Loud"); }, true, true},
      {"task with mail off chosen", [this] { Choose("Quiet"); }, true, false},
      {"task with mail on chosen again", [this] { Choose("Loud"); }, true, true},
      {"after Delete", [this] { Click("BTDelete"); }, false, false},
  };
  for (const State& state : states) {
    // Names the state in any failure, since every state runs the same checks.
    SCOPED_TRACE(state.name);
    state.enter();
    // The task list, New and Delete stay enabled in every state, even with no task shown.
    EXPECT_TRUE(Control("cbbTask")->isEnabled());
    EXPECT_TRUE(Control("BTNew")->isEnabled());
    EXPECT_TRUE(Control("BTDelete")->isEnabled());
    EXPECT_EQ(Control("GBTaskSettings")->isEnabled(), state.taskControls);
    for (const char* name : kTaskControls) EXPECT_EQ(Control(name)->isEnabled(), state.taskControls) << name;
    for (const char* name : kMailControls) EXPECT_EQ(Control(name)->isEnabled(), state.mailControls) << name;
  }
}

// PutIni is never called, so no settings file exists. Delete with no task must ask nothing and
// must not create the file.
TEST_F(MainWindowTest, AnEmptySettingsFileShowsNoTaskAndDeleteDoesNothing) {
  window_.show();
  EXPECT_EQ(Control<QComboBox>("cbbTask")->count(), 0);
  EXPECT_EQ(window_.CurrentTask(), "");
  Click("BTDelete");
  EXPECT_THAT(boxes_.boxes, IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(app::IniFileName));
}

// The file holds both passwords in their enciphered form, so the fields can only show the plain
// text if the window deciphers them on load.
TEST_F(MainWindowTest, PasswordsAreShownDecipheredAndSavedEnciphered) {
  PutIni("[First]\nUser=backup\nPass=" + app::EncryptPassword("db secret") +
         "\nServer=db.example\nLocation=/srv/backups\nDB=employee\nAddress=ops@example.test\n"
         "MailServer=smtp.example\nRestoreTest=1\nDoArchive=1\nDoSendMail=1\nMailUser=mailer\nMailPass=" +
         app::EncryptPassword("mail secret") + "\nLastBackup=/srv/backups/26.01.05_0800_employee.fbkz\n"
         "[Second]\nUser=other\n");
  window_.show();
  EXPECT_EQ(window_.CurrentTask(), "First");
  // LESender expects the default sender because [First] has no Sender key.
  const std::map<const char*, std::string> shown = {
      {"LEUser", "backup"},       {"LEPassword", "db secret"},  {"LEServer", "db.example"},
      {"LEBackupLocation", "/srv/backups"}, {"LEDB", "employee"}, {"edtMailTo", "ops@example.test"},
      {"edtSMTPServer", "smtp.example"},    {"LESMTPUser", "mailer"}, {"LESMTPPass", "mail secret"},
      {"LESender", app::DefaultSender()}};
  for (const auto& [name, text] : shown) EXPECT_EQ(Control<QLineEdit>(name)->text().toStdString(), text) << name;
  for (const char* box : {"CBRestoreTest", "CBCreateZip", "CBSendMail"})
    EXPECT_TRUE(Control<QCheckBox>(box)->isChecked()) << box;

  // These edits are not saved until Choose("Second") below, which saves First before it loads
  // Second.
  Control<QLineEdit>("LEPassword")->setText("new db secret");
  Control<QLineEdit>("LESMTPPass")->setText("new mail secret");
  // CBCreateZip was loaded checked, so one click unchecks it, and DoArchive must be saved as "0".
  Control<QCheckBox>("CBCreateZip")->click();
  Choose("Second");

  EXPECT_EQ(Value("First", "Pass"), app::EncryptPassword("new db secret"));
  EXPECT_EQ(Value("First", "MailPass"), app::EncryptPassword("new mail secret"));
  EXPECT_EQ(Value("First", "DoArchive"), "0");
  EXPECT_EQ(Value("First", "RestoreTest"), "1");
  EXPECT_EQ(Value("First", "Sender"), "") << "the default shown for an empty sender is not written";
  EXPECT_EQ(Value("First", "LastBackup"), "/srv/backups/26.01.05_0800_employee.fbkz");
  EXPECT_EQ(Value("First", "DB"), "employee");
  EXPECT_EQ(window_.CurrentTask(), "Second");
  EXPECT_EQ(Control<QLineEdit>("LEUser")->text(), "other");
}

// A save point of the window, taken while the task "Nightly" is shown.
struct SavePoint {
  const char* name;
  std::function<void(MainWindowDriver&)> take;
};

// Runs the same check once for each way the window saves: switching task, choosing the shown task
// again, and closing.
class KeysChangedElsewhere : public MainWindowFixture, public ::testing::WithParamInterface<SavePoint> {};

// A new mail password stored from the command line and a database path
// edited by hand, while the window shows the task, survive the window's
// next save; the field the user edited is saved with it.
TEST_P(KeysChangedElsewhere, SurviveTheWindowsSaveWhileTheEditedFieldIsSaved) {
  // The file is changed behind the window after it shows: MailPass through SetMailPassword and DB
  // by a direct write. The only edit in the window is the server field.
  PutIni("[Nightly]\nUser=SYSDBA\nPass=" + app::EncryptPassword("db secret") +
         "\nServer=db.example\nDB=/data/old.fdb\nDoSendMail=1\nMailServer=smtp.example\nMailPass=" +
         app::EncryptPassword("old mail secret") + "\n[Other]\nUser=other\n");
  window_.show();
  Control<QLineEdit>("LEServer")->setText("db2.example");
  app::SetMailPassword("Nightly", "s3cret");
  app::WriteIniString("Nightly", "DB", "/data/new.fdb");

  // The save point under test. The expectations below need the save to keep both outside changes
  // while it writes the edited server.
  GetParam().take(*this);

  EXPECT_EQ(Value("Nightly", "MailPass"), app::EncryptPassword("s3cret"));
  EXPECT_EQ(Value("Nightly", "DB"), "/data/new.fdb");
  EXPECT_EQ(Value("Nightly", "Server"), "db2.example") << "the edited field";
  EXPECT_EQ(Value("Nightly", "Pass"), app::EncryptPassword("db secret"));
  EXPECT_EQ(Value("Nightly", "Sender"), "") << "the default sender shown is not written";
  // The save neither adds nor drops a section.
  EXPECT_EQ(app::ReadIniSectionNames(), (std::vector<std::string>{"Nightly", "Other"}));
}

INSTANTIATE_TEST_SUITE_P(
    SavePoints, KeysChangedElsewhere,
    ::testing::Values(SavePoint{"Switch", [](MainWindowDriver& user) { user.Choose("Other"); }},
                      SavePoint{"Reselection",
                                [](MainWindowDriver& user) {
                                  // Choosing the task already shown reloads it from the file, so
                                  // its fields show the two values written behind the window.
                                  user.Choose("Nightly");
                                  EXPECT_EQ(user.Control<QLineEdit>("LEDB")->text(), "/data/new.fdb");
                                  EXPECT_EQ(user.Control<QLineEdit>("LESMTPPass")->text(), "s3cret");
                                }},
                      SavePoint{"Close", [](MainWindowDriver& user) { EXPECT_TRUE(user.Window().close()); }}),
    [](const ::testing::TestParamInfo<SavePoint>& info) { return std::string(info.param.name); });

// Each window edits different keys of Nightly. All four edits survive only if each save writes the
// fields that window changed rather than its whole loaded copy.
TEST_F(MainWindowTest, TwoWindowsOnOneFileKeepBothUsersEditsToDifferentKeys) {
  PutIni("[Nightly]\nUser=SYSDBA\nDB=/data/old.fdb\nDoSendMail=1\nMailServer=smtp.old\nRestoreTest=0\n"
         "[Other]\nUser=other\n");
  // A second driver builds its own TMain. It reads the same file because IniFileName is shared by
  // both windows.
  MainWindowDriver second;
  window_.show();
  second.Window().show();
  Control<QLineEdit>("LEDB")->setText("/data/first.fdb");
  second.Control<QLineEdit>("edtSMTPServer")->setText("smtp.second");
  // RestoreTest was 0, so this click turns it on; the expected "1" comes from the second window
  // alone.
  second.Control<QCheckBox>("CBRestoreTest")->click();

  // Saves the first window's DB edit. The second window's close then saves its own two edits.
  Choose("Other");
  EXPECT_TRUE(second.Window().close());
  // Reloading in the first window must pick up the second window's SMTP server.
  Choose("Nightly");
  EXPECT_EQ(Control<QLineEdit>("edtSMTPServer")->text(), "smtp.second");
  Control<QLineEdit>("LEUser")->setText("backup");
  EXPECT_TRUE(window_.close());

  EXPECT_EQ(Value("Nightly", "DB"), "/data/first.fdb");
  EXPECT_EQ(Value("Nightly", "MailServer"), "smtp.second");
  EXPECT_EQ(Value("Nightly", "RestoreTest"), "1");
  EXPECT_EQ(Value("Nightly", "User"), "backup");
}

// Cancelling New still saves the shown task. A confirmed New gives the new task defaults for its
// database fields and copies the mail server, mail user, mail password and sender from the task
// that was shown.
TEST_F(MainWindowTest, NewSavesTheShownTaskAndStartsFromDefaultsKeepingTheMailSettings) {
  PutIni("[First]\nUser=backup\nPass=" + app::EncryptPassword("db secret") +
         "\nServer=db.example\nLocation=/srv/backups\nDB=employee\nAddress=ops@example.test\n"
         "MailServer=smtp.example\nRestoreTest=1\nDoArchive=1\nDoSendMail=1\nMailUser=mailer\nMailPass=" +
         app::EncryptPassword("mail secret") + "\nSender=vardeck@example.test\n");
  window_.show();
  Control<QLineEdit>("LEDB")->setText("edited before New");

  // A cancelled box with an empty name must not trigger the empty-name refusal: the test ends
  // expecting no message box at all.
  NewTask("", false);
  EXPECT_EQ(Value("First", "DB"), "edited before New") << "saved before asking";
  EXPECT_EQ(window_.CurrentTask(), "First");

  NewTask("Fresh");
  EXPECT_EQ(window_.CurrentTask(), "Fresh");
  EXPECT_EQ(Control<QComboBox>("cbbTask")->currentText(), "Fresh");
  // Each key Fresh must hold. MailPass is compared in enciphered form, so the copied password is
  // written enciphered, as it was in First.
  const std::map<std::string, std::string> fresh = {
      {"User", "SYSDBA"}, {"Pass", ""},      {"Server", "127.0.0.1"}, {"Location", ""},
      {"DB", ""},         {"Address", ""},   {"RestoreTest", "0"},    {"DoArchive", "0"},
      {"DoSendMail", "0"}, {"MailServer", "smtp.example"}, {"MailUser", "mailer"},
      {"MailPass", app::EncryptPassword("mail secret")}, {"Sender", "vardeck@example.test"}};
  for (const auto& [key, value] : fresh) EXPECT_EQ(Value("Fresh", key), value) << key;
  EXPECT_EQ(app::ReadIniSectionNames(), (std::vector<std::string>{"First", "Fresh"}));
  EXPECT_EQ(Value("First", "Server"), "db.example");
  EXPECT_THAT(boxes_.boxes, IsEmpty());
}

// Task names match without regard to case. "SECOND" finds "Second", and the message quotes the
// stored spelling.
TEST_F(MainWindowTest, NewWithTheNameOfATaskShowsThatTaskAndChangesNothing) {
  const std::string content = "[First]\nUser=one\n[Second]\nUser=two\nPass=" + app::EncryptPassword("kept") +
                              "\nDB=kept.fdb\nRestoreTest=1\n";
  PutIni(content);
  window_.show();
  NewTask("SECOND");
  EXPECT_EQ(window_.CurrentTask(), "Second");
  EXPECT_EQ(Control<QLineEdit>("LEPassword")->text(), "kept");
  EXPECT_EQ(Value("Second", "DB"), "kept.fdb");
  EXPECT_EQ(Value("Second", "Pass"), app::EncryptPassword("kept"));
  EXPECT_EQ(app::ReadIniSectionNames(), (std::vector<std::string>{"First", "Second"}));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "The task \"Second\" exists already and is shown now; nothing was changed.");
}

// Each refused name gives one error box stating its rule, writes no section and leaves First
// shown.
TEST_F(MainWindowTest, NamesThatCannotNameATaskAreRefusedWithTheRule) {
  PutIni("[First]\nUser=one\n");
  window_.show();
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "A task name must not be empty or blank."},
      {"  \t", "A task name must not be empty or blank."},
      {"two\nlines", "A task name must not hold a line break."},
      {"/CREATESCHEDULE", "A task name must not start with \"/\" or \"-\": its scheduled job would take it for a switch."},
      {"-nightly", "A task name must not start with \"/\" or \"-\": its scheduled job would take it for a switch."},
  };
  for (const auto& [name, rule] : refused) {
    // Cleared on each pass so the count of one covers only this name's box.
    boxes_.boxes.clear();
    NewTask(name);
    ASSERT_EQ(boxes_.boxes.size(), 1u) << name;
    EXPECT_EQ(boxes_.boxes[0].text, rule);
    EXPECT_EQ(boxes_.boxes[0].flags, platform::MB_ICONERROR);
    EXPECT_EQ(app::ReadIniSectionNames(), std::vector<std::string>{"First"});
    EXPECT_EQ(window_.CurrentTask(), "First");
  }
}

// An edit that no save point has saved yet is written when the window closes.
TEST_F(MainWindowTest, ClosingSavesTheShownTask) {
  PutIni("[First]\nUser=one\n");
  window_.show();
  Control<QLineEdit>("LEServer")->setText("typed, not yet saved");
  EXPECT_TRUE(window_.close());
  EXPECT_EQ(Value("First", "Server"), "typed, not yet saved");
}

TEST_F(MainWindowTest, DeleteRemovesTheSectionAndTheTasksScheduledJob) {
  testsupport::CrontabUser user;
  // Sets the crontab user before InitTaskScheduler, so the scheduler works on this test user's
  // table.
  app::SelectTaskSchedulerUser(user.Name());
  const std::string ownLines = "# mine\n*/5 * * * * /usr/bin/true\n";
  user.Install(ownLines);
  app::InitTaskScheduler();
  // One work item per task, with the task name as its parameter, so Delete can find the job that
  // belongs to the deleted task.
  for (const std::string task : {"First", "Second"}) {
    platform::WorkItem item = app::TaskScheduler->NewWorkItem("Vardeck - " + task + ".job");
    item.application = "/opt/vardeck/vardeck";
    item.parameters = task;
    item.trigger = {platform::TASK_MONDAY, 8, 0, 2026, 1, 5};
    app::SaveWorkItem(item);
  }
  // Everything from Second's block to the end of the table, taken before Delete. After First is
  // deleted, the table must be the user's own lines followed by this block unchanged.
  const std::string secondBlock = user.Crontab().substr(user.Crontab().find("# BEGIN Vardeck work item: Vardeck - Second"));
  PutIni("[First]\nUser=one\n[Second]\nUser=two\n");
  window_.show();

  Click("BTDelete");

  EXPECT_EQ(app::ReadIniSectionNames(), std::vector<std::string>{"Second"});
  EXPECT_EQ(user.Crontab(), ownLines + secondBlock);
  EXPECT_THAT(boxes_.boxes, IsEmpty()) << "no question is asked";
  // After Delete no task is shown: the list has no selection and the fields are cleared.
  EXPECT_EQ(window_.CurrentTask(), "");
  EXPECT_EQ(Control<QComboBox>("cbbTask")->currentIndex(), -1);
  EXPECT_EQ(Control<QLineEdit>("LEUser")->text(), "");

  Choose("Second");
  Click("BTDelete");
  EXPECT_THAT(app::ReadIniSectionNames(), IsEmpty());
  EXPECT_EQ(user.Crontab(), ownLines);
  // Drops the shared scheduler so later tests do not act on this user's table.
  app::TaskScheduler.reset();
}

// The names the restore dialog lists in its folder, once it has listed at
// least Expected (the folder is read in the background).
std::vector<std::string> Listed(QFileDialog* dialog, int expected) {
  // The file dialog's own list view, found by its object name.
  auto* list = dialog->findChild<QListView*>("listView");
  std::vector<std::string> names;
  // The model fills in the background, so the rows are counted only once at least Expected have
  // appeared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= expected; }))
      << "the dialog listed fewer than " << expected << " names";
  // A further pause lets any rows beyond Expected arrive, so an extra name such as a wrongly
  // listed file would still be seen.
  QTest::qWait(200);
  for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
    names.push_back(list->model()->index(row, 0, list->rootIndex()).data().toString().toStdString());
  // Sorting fixes the order for comparison. Bytewise, "26..." sorts before "OLD.GBK", which sorts
  // before "old.fbk".
  std::sort(names.begin(), names.end());
  return names;
}

// The restore dialog lists backups by extension regardless of case (.fbkz, .GBK, .fbk) but not
// notes.txt. It preselects LastBackup and is opened only after the form is saved.
TEST_F(MainWindowTest, RestoreSavesTheFormAndOffersTheLastBackup) {
  const std::filesystem::path repository = scratch_.Path() / "repository";
  std::filesystem::create_directory(repository);
  for (const char* file : {"26.01.05_0800_employee.fbkz", "OLD.GBK", "old.fbk", "notes.txt"})
    std::ofstream(repository / file) << "x";
  const std::string last = (repository / "26.01.05_0800_employee.fbkz").string();
  PutIni("[First]\nUser=one\nLastBackup=" + last + "\n[Never]\nUser=two\n");
  window_.show();
  Control<QLineEdit>("LEServer")->setText("typed before restore");

  std::string offered, title, nameField = "unset";
  std::vector<std::string> listed;
  testsupport::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle().toStdString();
    offered = dialog->selectedFiles().value(0).toStdString();
    // Three names are awaited, matching the three backup files in the folder.
    listed = Listed(dialog, 3);
    dialog->reject();
  });
  Click("btnRestore");
  EXPECT_EQ(title, "Select backup for restore");
  EXPECT_EQ(offered, last);
  EXPECT_THAT(listed, ElementsAre("26.01.05_0800_employee.fbkz", "OLD.GBK", "old.fbk"));
  EXPECT_EQ(Value("First", "Server"), "typed before restore");

  Choose("Never");
  testsupport::AnswerNextModal([&](QWidget* modal) {
    // The dialog's file name field, found by its object name. Never has no LastBackup, so the
    // field must stay empty.
    nameField = modal->findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
    static_cast<QDialog*>(modal)->reject();
  });
  Click("btnRestore");
  EXPECT_EQ(nameField, "") << "a task never backed up offers no file";
}

// The folder that the dialog a button opens shows first.
std::string OpeningFolder(MainWindowDriver& user, const char* button) {
  // Records the folder the dialog opens in, then rejects the dialog so the button's handler
  // returns.
  std::string folder;
  testsupport::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    folder = dialog->directory().absolutePath().toStdString();
    dialog->reject();
  });
  user.Click(button);
  return folder;
}

// The opening folder falls back in order. All opens the existing repository. NoRepository's
// Location is missing, so it opens LastBackup's folder. NeverBackedUp has no LastBackup, so it
// opens the database's folder. BackupGone's LastBackup folder is missing, so it also opens the
// database's folder. Restore and Browse DB follow the same rule.
TEST_F(MainWindowTest, RestoreAndBrowseOpenInTheRepositoryTheLastBackupsOrTheDatabasesFolder) {
  const std::filesystem::path repository = scratch_.Path() / "repository", older = scratch_.Path() / "older",
                              data = scratch_.Path() / "data", missing = scratch_.Path() / "missing";
  for (const auto& folder : {repository, older, data}) std::filesystem::create_directory(folder);
  const std::string lastBackup = "\nLastBackup=" + (older / "26.01.05_0800_sales.fbkz").string();
  const std::string database = "\nDB=" + (data / "sales.fdb").string();
  PutIni("[All]\nLocation=" + repository.string() + lastBackup + database +
         "\n[NoRepository]\nLocation=" + missing.string() + lastBackup + database +
         "\n[NeverBackedUp]\nLocation=" + missing.string() + database +
         "\n[BackupGone]\nLastBackup=" + (missing / "26.01.05_0800_sales.fbkz").string() + database + "\n");
  window_.show();
  const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
      {"All", repository}, {"NoRepository", older}, {"NeverBackedUp", data}, {"BackupGone", data}};
  for (const auto& [task, folder] : cases) {
    SCOPED_TRACE(task);
    Choose(task);
    EXPECT_EQ(OpeningFolder(*this, "btnRestore"), folder.string());
    EXPECT_EQ(OpeningFolder(*this, "BTBrowseDB"), folder.string());
  }
}

TEST_F(MainWindowTest, TabGoesThroughTheControlsInTheirOrder) {
  // DoSendMail=1 enables the mail controls, so they take part in the tab chain.
  PutIni("[First]\nUser=one\nDoSendMail=1\n");
  window_.show();
  // Makes the window active so that setFocus and the Tab presses move focus within it.
  QApplication::setActiveWindow(&window_);
  Control("cbbTask")->setFocus();
  std::vector<std::string> order = {"cbbTask"};
  // Twenty-one presses step from cbbTask through all 21 other controls, ending at BTCreateTask.
  for (int i = 0; i < 21; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_THAT(order, ElementsAre("cbbTask", "BTNew", "BTDelete", "LEServer", "LEUser", "LEPassword", "LEDB",
                                 "BTBrowseDB", "LEBackupLocation", "BTBrowseRepository", "CBCreateZip",
                                 "CBRestoreTest", "CBSendMail", "edtSMTPServer", "LESMTPUser", "LESMTPPass",
                                 "LESender", "edtMailTo", "btnTestEmail", "btnCreate", "btnRestore",
                                 "BTCreateTask"));
}

TEST_F(MainWindowTest, TheTestMailGoesOffTheWindowsThreadWithTheWindowDisabled) {
  testsupport::SmtpPeer peer({.listen = {"25=plain"}});
  PutIni("[First]\nUser=one\nDoSendMail=1\nAddress=ops@example.test\nSender=vardeck@example.test\n");
  window_.show();
  Control<QLineEdit>("edtSMTPServer")->setText(QString::fromStdString(peer.Address()));

  struct Seen {
    bool otherThread = false;
    bool windowEnabled = true;
    std::string text;
  } seen;
  // The presenter runs on whichever thread shows the message box, so it records that thread and
  // the text it was given.
  platform::SetMessageBoxPresenter([&](const std::string&, const std::string& text, uint32_t) {
    seen.otherThread = QThread::currentThread() != window_.thread();
    // Answered only when the window's thread keeps handling events.
    QMetaObject::invokeMethod(&window_, [&] { seen.windowEnabled = window_.isEnabled(); },
                              Qt::BlockingQueuedConnection);
    seen.text = text;
    return platform::IDOK;
  });
  // The checks below expect the click to return only after the sending thread has shown its box.
  Click("btnTestEmail");
  // Restores the default presenter so later tests do not call a lambda that refers to this test's
  // locals.
  platform::SetMessageBoxPresenter({});

  EXPECT_EQ(seen.text, "Message was sent");
  EXPECT_TRUE(seen.otherThread);
  // The window is disabled while the mail is sent and enabled again once the click returns.
  EXPECT_FALSE(seen.windowEnabled);
  EXPECT_TRUE(window_.isEnabled());
  EXPECT_EQ(peer.Messages().size(), 1u);
  // The SMTP server typed into the field is saved before the mail is sent.
  EXPECT_EQ(Value("First", "MailServer"), peer.Address()) << "saved before sending";
}

}  // namespace
}  // namespace ui
