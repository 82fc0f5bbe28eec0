/*
 * Edits a scheduled job in a modal dialog. The constructor fills the fields from the given work
 * item. Item builds a new item from the fields on top of the one it was given, and accept checks
 * it and saves it before closing. Day boxes map to bits 0 (Sunday) to 6 (Saturday) of the
 * trigger's mask, while the screen lists Monday first.
 */
#include "app/ui/work_item_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeEdit>
#include <exception>

#include "app/common/app_message.h"
#include "app/schedule/task_scheduler.h"
#include "platform/message_box.h"

namespace ui {

namespace {

// The index is the bit number in days_of_the_week, so Sunday is bit 0 and Saturday is bit 6.
constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
// The order of the day boxes on the screen: the week starting on Monday.
constexpr std::array<int, 7> kShownDays = {1, 2, 3, 4, 5, 6, 0};

QLineEdit* Field(QWidget* parent, const char* name, const std::string& text) {
  auto* field = new QLineEdit(QString::fromStdString(text), parent);
  field->setObjectName(name);
  field->setMinimumWidth(360);
  return field;
}

// The start time, in which typed digits replace the hour or the minutes also
// when the whole time, or nothing, is selected: the plain time edit keeps
// its text then, since the digits do not fit in beside the others.
class TStartTimeEdit : public QTimeEdit {
 public:
  using QTimeEdit::QTimeEdit;

 protected:
  // Example: with "09:30" wholly selected, typing "1" moves the cursor to the start of the
  // selection, selects the hour section "09", and lets the base class replace it, so "1" begins a
  // new hour.
  void keyPressEvent(QKeyEvent* event) override {
    const QString typed = event->text();
    if (typed.size() == 1 && typed.front().isDigit()) {
      QLineEdit* edit = lineEdit();
      const QString section = sectionText(currentSection());
      // A section of "HH:mm" is complete with two digits; one digit typed waits for the second.
      if (edit->selectedText() != section && (edit->hasSelectedText() || section.size() >= 2)) {
        // Moving the cursor to where the selection starts makes currentSection the section under
        // it, which is the one selected next.
        if (edit->hasSelectedText()) edit->setCursorPosition(edit->selectionStart());
        setSelectedSection(currentSection());
      }
    }
    QTimeEdit::keyPressEvent(event);
  }
};

}  // namespace

TWorkItemDialog::TWorkItemDialog(const platform::WorkItem& item, QWidget* owner) : QDialog(owner), FItem(item) {
  setObjectName("WorkItemDialog");
  setWindowTitle(QString::fromStdString(item.name));
  auto* form = new QFormLayout(this);

  edtName = Field(this, "edtName", item.name);
  // The name is shown but cannot be edited; Item keeps the name from FItem.
  edtName->setReadOnly(true);
  form->addRow("Scheduled task", edtName);
  edtApplication = Field(this, "edtApplication", item.application);
  form->addRow("Run", edtApplication);
  edtParameters = Field(this, "edtParameters", item.parameters);
  form->addRow("Parameters", edtParameters);
  edtWorkingDirectory = Field(this, "edtWorkingDirectory", item.working_directory);
  form->addRow("Start in", edtWorkingDirectory);
  edtComment = Field(this, "edtComment", item.comment);
  form->addRow("Comment", edtComment);

  auto* days = new QHBoxLayout;
  for (int day : kShownDays) {
    // The caption is the first three letters of the day's name, such as "Mon", while the object
    // name uses the full name, such as "cbMonday".
    cbDays[day] = new QCheckBox(QString(kDayNames[day]).left(3), this);
    cbDays[day]->setObjectName(QString("cb") + kDayNames[day]);
    // Example: a mask of 34 (bits 1 and 5) checks Monday and Friday.
    cbDays[day]->setChecked((item.trigger.days_of_the_week & (1u << day)) != 0);
    days->addWidget(cbDays[day]);
  }
  form->addRow("Every week on", days);

  tmStart = new TStartTimeEdit(QTime(item.trigger.start_hour, item.trigger.start_minute), this);
  tmStart->setObjectName("tmStart");
  tmStart->setDisplayFormat("HH:mm");
  form->addRow("Start time", tmStart);

  const QDate begin(item.trigger.begin_year, item.trigger.begin_month, item.trigger.begin_day);
  // Stored values that form no valid date, such as month 13, fall back to today.
  dtBegin = new QDateEdit(begin.isValid() ? begin : QDate::currentDate(), this);
  dtBegin->setObjectName("dtBegin");
  dtBegin->setDisplayFormat("yyyy-MM-dd");
  dtBegin->setCalendarPopup(true);
  form->addRow("Begin date", dtBegin);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttonBox");
  connect(buttons, &QDialogButtonBox::accepted, this, &TWorkItemDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TWorkItemDialog::reject);
  form->addRow(buttons);
}

platform::WorkItem TWorkItemDialog::Item() const {
  // Starting from FItem keeps every part of the item that the dialog does not show.
  platform::WorkItem item = FItem;
  item.application = edtApplication->text().toStdString();
  item.parameters = edtParameters->text().toStdString();
  item.working_directory = edtWorkingDirectory->text().toStdString();
  item.comment = edtComment->text().toStdString();
  // The mask is cleared first, so days that were unchecked drop out and are not kept from FItem.
  item.trigger.days_of_the_week = 0;
  for (int day = 0; day < 7; ++day)
    if (cbDays[day]->isChecked()) item.trigger.days_of_the_week |= 1u << day;
  item.trigger.start_hour = tmStart->time().hour();
  item.trigger.start_minute = tmStart->time().minute();
  item.trigger.begin_year = dtBegin->date().year();
  item.trigger.begin_month = dtBegin->date().month();
  item.trigger.begin_day = dtBegin->date().day();
  return item;
}

void TWorkItemDialog::accept() {
  const platform::WorkItem item = Item();
  std::string fault = platform::WorkItemFault(item);
  // An item that passes WorkItemFault is still refused when it names no program.
  if (fault.empty() && item.application.empty()) fault = "it names no program to run";
  if (!fault.empty()) {
    app::ShowAppMessage("The scheduled task cannot be saved: " + fault + ".", platform::MB_ICONERROR);
    // Returning without QDialog::accept keeps the dialog open with the user's input, so it can be
    // corrected.
    return;
  }
  try {
    app::SaveWorkItem(item);
  } catch (const std::exception& error) {
    // A failed save is reported the same way, and the dialog stays open.
    app::ShowAppMessage(error.what(), platform::MB_ICONERROR);
    return;
  }
  // FItem now holds the saved item, so a later Item call builds on what was stored.
  FItem = item;
  QDialog::accept();
}

void EditWorkItemInDialog(const platform::WorkItem& item) {
  // The dialog is parented to the active window; when no window is active, it opens as a window of
  // its own.
  TWorkItemDialog dialog(item, QApplication::activeWindow());
  dialog.exec();
}

}  // namespace ui
