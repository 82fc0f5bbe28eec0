// The scheduled-job dialog on a throwaway user's real crontab, offscreen:
// opened by the main window's "Scheduled task", edited, saved and read back;
// an item that cannot be saved keeps the dialog open and the crontab as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "app/schedule/task_scheduler.h"
#include "app/ui/work_item_dialog.h"
#include "platform/scheduler/work_item_editor.h"
#include "tests/app/support/work_item_blocks.h"
#include "tests/app/ui/main_window_fixture.h"
#include "tests/support/cron_job.h"
#include "tests/support/crontab_user.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The user's own crontab lines, installed before each test; every test expects them kept untouched
// ahead of any work item block.
const std::string kOwnLines = "# mine\n*/5 * * * * /usr/bin/true\n";

class WorkItemDialogTest : public MainWindowFixture {
 protected:
  WorkItemDialogTest() {
    folder_ = scratch_.Path().string() + "/";
    // The program sits in the scratch folder, so the saved item's Application and Working folder
    // lines name folder_.
    app::ProgramPath = folder_ + "vardeck";
    const fs::path daemon = scratch_.Path() / "crond";
    std::ofstream(daemon) << "#!/bin/sh\nexit 0\n";
    fs::permissions(daemon, fs::perms::owner_all);
    // An executable script that only exits 0 is chosen as the cron daemon, with a name carrying
    // this process's id.
    app::SelectCronDaemon({daemon.string(), "vdnocron" + std::to_string(::getpid())});
    app::SelectTaskSchedulerUser(user_.Name());
    user_.Install(kOwnLines);
    // From here on, editing a work item opens the real dialog; the destructor undoes this and each
    // other global set here.
    platform::SetWorkItemEditor(EditWorkItemInDialog);
  }
  ~WorkItemDialogTest() override {
    platform::SetWorkItemEditor({});
    app::SelectCronDaemon({});
    // Dropping the scheduler lets the next test's InitTaskScheduler start from nothing.
    app::TaskScheduler.reset();
    app::ProgramPath.clear();
  }

  static void Press(QWidget* dialog, QDialogButtonBox::StandardButton button) {
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
  }

  testsupport::CrontabUser user_;
  std::string folder_;
};

TEST_F(WorkItemDialogTest, ScheduledTaskOpensTheNewJobAndSavesWhatTheUserChanged) {
  PutIni("[Nightly]\nUser=SYSDBA\nDB=/data/employee.fdb\n");
  window_.show();
  // Made active so the dialog opened from it takes window_ as its parent, which is checked below.
  QApplication::setActiveWindow(&window_);  // as the user's click makes it
  // Changed before the click; the comment expected below carries this edited path, so the form is
  // saved before the dialog opens.
  Control<QLineEdit>("LEDB")->setText("/data/edited.fdb");

  QWidget* owner = nullptr;
  std::string shownDays, application, comment;
  testsupport::AnswerNextModal([&](QWidget* dialog) {
    owner = dialog->parentWidget();
    application = dialog->findChild<QLineEdit*>("edtApplication")->text().toStdString();
    comment = dialog->findChild<QLineEdit*>("edtComment")->text().toStdString();
    // One character per weekday, Monday to Friday: "x" when checked, "-" when not.
    for (const char* day : {"cbMonday", "cbTuesday", "cbWednesday", "cbThursday", "cbFriday"})
      shownDays += dialog->findChild<QCheckBox*>(day)->isChecked() ? "x" : "-";
    dialog->findChild<QCheckBox*>("cbMonday")->setChecked(false);
    dialog->findChild<QCheckBox*>("cbWednesday")->setChecked(false);
    dialog->findChild<QCheckBox*>("cbFriday")->setChecked(false);
    dialog->findChild<QCheckBox*>("cbTuesday")->setChecked(true);
    // This leaves Tuesday and Saturday, which appear as "Tue,Sat" in the trigger line and as days
    // 2,6 in the cron line.
    dialog->findChild<QCheckBox*>("cbSaturday")->setChecked(true);
    dialog->findChild<QTimeEdit*>("tmStart")->setTime(QTime(21, 30));
    dialog->findChild<QDateEdit*>("dtBegin")->setDate(QDate(2027, 2, 1));
    dialog->findChild<QLineEdit*>("edtComment")->setText("weekends too");
    Press(dialog, QDialogButtonBox::Ok);
  });
  Click("BTCreateTask");

  EXPECT_EQ(owner, &window_);
  EXPECT_EQ(application, app::ProgramPath);
  EXPECT_EQ(comment, "Backup task for database: /data/edited.fdb") << "the form is saved before";
  EXPECT_EQ(shownDays, "x-x-x");
  const std::string name = "Vardeck - Nightly.job";
  // Own lines come first, then one block between BEGIN and END markers; since cron has no start
  // date, the command compares today's date with 20270201, and each % is escaped because cron
  // treats a bare % specially.
  EXPECT_EQ(user_.Crontab(), kOwnLines + "# BEGIN Vardeck work item: " + name + "\n# Application: " +
                                 app::ProgramPath + "\n# Parameters: Nightly\n# Working folder: " + folder_ +
                                 "\n# Comment: weekends too\n# Account:\n"
                                 "# Trigger: weekly on Tue,Sat at 21:30 from 2027-02-01\n"
                                 "30 21 * * 2,6 [ \"$(date +\\%Y\\%m\\%d)\" -ge 20270201 ] && cd '" + folder_ + "' && exec '" + app::ProgramPath +
                                 "' 'Nightly'\n# END Vardeck work item: " + name + "\n");
  // Nothing was refused, so no message box was shown.
  EXPECT_THAT(boxes_.boxes, IsEmpty());
}

TEST_F(WorkItemDialogTest, TheStartTimeTakesTypedDigits) {
  platform::WorkItem item;
  item.name = "Vardeck - Nightly.job";
  // A Monday job at 08:00, so typing into the minutes alone must keep the hour at 8.
  item.trigger = {platform::TASK_MONDAY, 8, 0, 2027, 1, 4};
  struct Typing {
    const char* how;
    std::function<void(QTimeEdit*)> select;
    const char* typed;
    QTime shown;
  };
  const std::vector<Typing> typings = {
      {"over the whole time, entered with Tab", [](QTimeEdit* edit) { edit->setFocus(Qt::TabFocusReason); }, "2145",
       QTime(21, 45)},
      {"over the whole time, selected with the mouse", [](QTimeEdit* edit) {
         edit->setFocus(Qt::MouseFocusReason);
         edit->findChild<QLineEdit*>()->selectAll();
       }, "0730", QTime(7, 30)},
      {"at the cursor in the minutes, nothing selected", [](QTimeEdit* edit) {
         edit->setFocus(Qt::MouseFocusReason);
         // Position 3 lies in the minutes, as the expected 08:30 shows.
         edit->findChild<QLineEdit*>()->setCursorPosition(3);
       }, "30", QTime(8, 30)},
  };
  for (const Typing& typing : typings) {
    SCOPED_TRACE(typing.how);
    // A fresh dialog for each case, so no typing carries over.
    TWorkItemDialog dialog(item);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* time = dialog.findChild<QTimeEdit*>("tmStart");
    typing.select(time);
    QTest::keyClicks(time, typing.typed);
    EXPECT_EQ(time->time(), typing.shown);
    // The typed time must reach the dialog's item, not only the widget.
    EXPECT_EQ(dialog.Item().trigger.start_hour, typing.shown.hour());
    EXPECT_EQ(dialog.Item().trigger.start_minute, typing.shown.minute());
  }
}

TEST_F(WorkItemDialogTest, AJobThatCannotBeSavedKeepsTheDialogOpenAndCancelSavesNothing) {
  app::InitTaskScheduler();
  platform::WorkItem item = app::TaskScheduler->NewWorkItem("Vardeck - Nightly");
  item.application = app::ProgramPath;
  item.parameters = "Nightly";
  item.trigger = {platform::TASK_MONDAY, 8, 0, 2027, 1, 4};
  // A valid Monday job is saved first, and its crontab is kept to compare with at the end.
  app::SaveWorkItem(item);
  const std::string saved = user_.Crontab();

  bool stayedOpen = false;
  testsupport::AnswerNextModal([&](QWidget* dialog) {
    dialog->findChild<QCheckBox*>("cbMonday")->setChecked(false);
    Press(dialog, QDialogButtonBox::Ok);
    // With no day left, OK is refused with the first box and the dialog stays visible.
    stayedOpen = dialog->isVisible();
    dialog->findChild<QCheckBox*>("cbSunday")->setChecked(true);
    dialog->findChild<QLineEdit*>("edtApplication")->clear();
    // Sunday mends the days, but the empty application makes OK fail again with the second box.
    Press(dialog, QDialogButtonBox::Ok);
    stayedOpen = stayedOpen && dialog->isVisible();
    // Cancel closes the dialog without saving and adds no box.
    Press(dialog, QDialogButtonBox::Cancel);
  });
  // Activate loads the saved item by name; the editor shows it modally, and the callback above
  // answers it.
  EditWorkItemInDialog(app::TaskScheduler->Activate(item.name));

  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].text, "The scheduled task cannot be saved: its trigger names no day of the week.");
  EXPECT_EQ(boxes_.boxes[1].text, "The scheduled task cannot be saved: it names no program to run.");
  EXPECT_EQ(boxes_.boxes[1].flags, platform::MB_ICONERROR);
  EXPECT_EQ(user_.Crontab(), saved);
}

}  // namespace
}  // namespace ui
