#pragma once
// The main window: the backup tasks of the settings file, one shown at a
// time for editing, and the actions on it.
#include <QWidget>

namespace ui {

class TMain : public QWidget {
  Q_OBJECT

 public:
  explicit TMain(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  bool FShown = false;
};

}  // namespace ui
