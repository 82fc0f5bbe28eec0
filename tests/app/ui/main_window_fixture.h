#pragma once
// The main window driven as a user drives it, and a fixture that puts it
// over a real settings file in a scratch folder with message boxes recorded
// and answered.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/common/app_globals.h"
#include "app/tasks/settings_file.h"
#include "app/ui/main_window.h"
#include "tests/app/ui/modal_answer.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scratch_folder.h"

namespace ui {

class MainWindowDriver {
 public:
  template <class Widget = QWidget>
  Widget* Control(const char* name) {
    auto* control = window_.findChild<Widget*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  void Click(const char* button) { Control<QPushButton>(button)->click(); }

  // The user picks Task in the list.
  void Choose(const std::string& task) {
    auto* list = Control<QComboBox>("cbbTask");
    const int index = list->findText(QString::fromStdString(task));
    ASSERT_GE(index, 0) << task;
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  // "New", answering the name box with Name (or cancelling it).
  void NewTask(const std::string& name, bool confirm = true) {
    testsupport::AnswerNextModal([name, confirm](QWidget* modal) {
      auto* box = qobject_cast<QInputDialog*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "New task");
      EXPECT_EQ(box->labelText(), "Task name");
      EXPECT_EQ(box->textValue(), "");
      box->setTextValue(QString::fromStdString(name));
      confirm ? box->accept() : box->reject();
    });
    Click("BTNew");
  }

  TMain& Window() { return window_; }

  static std::string Value(const std::string& task, const std::string& key) { return app::ReadIniString(task, key); }

 protected:
  TMain window_;
};

class MainWindowFixture : public ::testing::Test, public MainWindowDriver {
 protected:
  MainWindowFixture() { app::IniFileName = (scratch_.Path() / "vardeck.ini").string(); }
  ~MainWindowFixture() override { app::IniFileName.clear(); }

  void PutIni(const std::string& content) { std::ofstream(app::IniFileName, std::ios::binary) << content; }

  testsupport::ScratchFolder scratch_;
  testsupport::MessageBoxRecorder boxes_{platform::IDYES};
};

}  // namespace ui
