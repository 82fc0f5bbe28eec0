#pragma once
// Our editor of a scheduled job: the work item's application, parameters,
// working folder, comment, days of the week, start time and begin date. OK
// checks the item and saves it to the crontab; an item that cannot be stored
// or saved is reported and the dialog stays open. Cancel saves nothing.
#include <QDialog>
#include <array>

#include "platform/scheduler/work_item.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace ui {

class TWorkItemDialog : public QDialog {
  Q_OBJECT

 public:
  TWorkItemDialog(const platform::WorkItem& item, QWidget* owner = nullptr);

  // The work item as the fields show it.
  platform::WorkItem Item() const;

  void accept() override;

 private:
  platform::WorkItem FItem;
  QLineEdit* edtName;
  QLineEdit* edtApplication;
  QLineEdit* edtParameters;
  QLineEdit* edtWorkingDirectory;
  QLineEdit* edtComment;
  std::array<QCheckBox*, 7> cbDays;  // Sunday first, as the trigger's day bits
  QTimeEdit* tmStart;
  QDateEdit* dtBegin;
};

// The editor that scheduled-task commands open: the dialog, owned by the
// active window (none from the command line). Needs the application object.
void EditWorkItemInDialog(const platform::WorkItem& item);

}  // namespace ui
