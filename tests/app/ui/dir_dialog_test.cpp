// The folder picker on a real dialog over a scratch tree, offscreen.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui/dir_dialog.h"
#include "tests/app/ui/modal_answer.h"
#include "tests/support/scratch_folder.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using testsupport::AnswerNextModal;

// The dialog's own button box, found by object name, whose Open button acts as the accept button
// of the folder picker.
QPushButton* AcceptButton(QWidget* dialog) {
  return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
}

// Selects Path in the dialog's list as a user's click would.
void SelectInList(QWidget* dialog, const fs::path& path) {
  auto* model = dialog->findChild<QFileSystemModel*>();
  auto* list = dialog->findChild<QListView*>("listView");
  QModelIndex index;
  // QFileSystemModel fills its rows in the background, so this waits until the folder has an index
  // and its parent's rows are loaded before selecting it.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    index = model->index(QString::fromStdString(path.string()));
    return index.isValid() && model->rowCount(index.parent()) > 0;
  }));
  list->setCurrentIndex(index);
  // The short wait lets the selection change reach the dialog's handlers before the caller reads
  // the accept button.
  QTest::qWait(50);
}

class DirDialogTest : public ::testing::Test {
 protected:
  DirDialogTest() {
    // Every test browses a scratch tree with three folders; the show hook's folder, the scratch
    // root, is where the dialog opens unless the root excludes it.
    for (const char* folder : {"open", "locked", "Documents/inner"}) fs::create_directories(scratch_.Path() / folder);
    dialog_.InitialDirectory = idDrives;
    dialog_.OnShowDialog = [this](std::string& selected) { selected = scratch_.Path().string(); };
  }

  testsupport::ScratchFolder scratch_;
  QWidget owner_;
  // scratch_ is declared first, so it is built before and destroyed after the dialog and its
  // owner.
  TDirDialog dialog_{&owner_};
};

TEST_F(DirDialogTest, OnlyAWidgetMayOwnIt) {
  QObject notAWidget;
  try {
    TDirDialog dialog(&notAWidget);
    FAIL() << "created";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "This component should be placed on TWinControl descendant.");
  }
  // The owner is checked before anything is attached: the rejected object keeps no children.
  EXPECT_EQ(notAWidget.children().size(), 0u);
}

TEST_F(DirDialogTest, OpensOnTheShowHookFolderWhichAcceptingReturns) {
  QString title;
  AnswerNextModal([&](QWidget* dialog) {
    title = dialog->windowTitle();
    // The callback acts on the dialog while Execute shows it; accepting without a selection
    // returns the opening folder under the default title.
    AcceptButton(dialog)->click();
  });
  ASSERT_TRUE(dialog_.Execute());
  EXPECT_EQ(dialog_.Directory, scratch_.Path().string());
  EXPECT_EQ(title, "Select directory");
}

TEST_F(DirDialogTest, TitleComesFromBeforeExecuteEvenWhenItLeavesItEmpty) {
  dialog_.Directory = "/kept";
  for (const std::string& answer : {std::string(), std::string("Pick a folder")}) {
    // The hook receives an empty prompt each time, and its answer, even an empty one, becomes the
    // window title.
    dialog_.BeforeExecute = [answer](std::string& promt) {
      EXPECT_EQ(promt, "");
      promt = answer;
    };
    QString title = "unset";
    AnswerNextModal([&](QWidget* dialog) {
      title = dialog->windowTitle();
      static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(dialog_.Execute());
    EXPECT_EQ(title.toStdString(), answer);
    EXPECT_EQ(dialog_.Directory, "/kept") << "a cancelled dialog keeps the last folder";
  }
}

TEST_F(DirDialogTest, TheSelectionHookDecidesWhetherOkCanBePressed) {
  std::vector<std::string> selections;
  // The hook's okEnabled decides the accept button for each selection; it is also called for the
  // opening folder, which comes first in selections.
  dialog_.OnSelectDirectory = [&](const std::string& name, bool& okEnabled) {
    selections.push_back(name);
    okEnabled = !name.ends_with("/locked");
  };
  bool lockedEnabled = true, openEnabled = false;
  AnswerNextModal([&](QWidget* dialog) {
    SelectInList(dialog, scratch_.Path() / "locked");
    lockedEnabled = AcceptButton(dialog)->isEnabled();
    SelectInList(dialog, scratch_.Path() / "open");
    openEnabled = AcceptButton(dialog)->isEnabled();
    AcceptButton(dialog)->click();
  });
  ASSERT_TRUE(dialog_.Execute());
  EXPECT_FALSE(lockedEnabled);
  EXPECT_TRUE(openEnabled);
  EXPECT_EQ(dialog_.Directory, (scratch_.Path() / "open").string());
  ASSERT_FALSE(selections.empty());
  EXPECT_EQ(selections.front(), scratch_.Path().string()) << "the opening selection is reported too";
  EXPECT_NE(std::find(selections.begin(), selections.end(), (scratch_.Path() / "locked").string()), selections.end());
}

TEST_F(DirDialogTest, ATypedNameThatIsNoFolderGoesToTheInvalidHook) {
  dialog_.Options = {ddoNewStyle, ddoEditBox};
  dialog_.Directory = "/kept";
  std::vector<std::string> rejected;
  bool closeNow = false;
  dialog_.OnInvalidDirectory = [&](const std::string& name, bool& canClose) {
    rejected.push_back(name);
    canClose = closeNow;
  };
  bool stayedOpen = false;
  AnswerNextModal([&](QWidget* dialog) {
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    EXPECT_TRUE(field->isVisible());
    field->setText("missing");
    // With canClose false the first accept keeps the dialog open; the second, with closeNow set,
    // closes it, yet Execute still returns false and Directory keeps its value. The hook gets the
    // name as typed, not a full path.
    static_cast<QDialog*>(dialog)->accept();
    stayedOpen = dialog->isVisible();
    closeNow = true;
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_FALSE(dialog_.Execute());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(rejected, (std::vector<std::string>{"missing", "missing"}));
  EXPECT_EQ(dialog_.Directory, "/kept");

  // Without a handler the dialog closes; a typed folder is chosen.
  dialog_.OnInvalidDirectory = nullptr;
  // A typed name that is no folder now closes the dialog with false; 'open', relative to the
  // scratch root, is chosen and stored as its full path.
  for (const auto& [typed, chosen] : std::vector<std::pair<std::string, bool>>{{"missing", false}, {"open", true}}) {
    AnswerNextModal([typed = typed](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(typed));
      static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(dialog_.Execute(), chosen) << typed;
  }
  EXPECT_EQ(dialog_.Directory, (scratch_.Path() / "open").string());
}

TEST_F(DirDialogTest, TheOptionsDecideTheEditBoxAndNewFolders) {
  struct Case {
    TDirDialogOptions options;
    bool editBox;
    bool readOnly;
  };
  // ddoEditBox alone decides whether the name field shows, and ddoNewStyle alone whether ReadOnly
  // is cleared so new folders can be made.
  for (const Case& c : {Case{{}, false, true}, Case{{ddoNewStyle}, false, false},
                        Case{{ddoEditBox}, true, true}, Case{{ddoNewStyle, ddoEditBox}, true, false}}) {
    dialog_.Options = c.options;
    bool editBox = !c.editBox, readOnly = !c.readOnly;
    AnswerNextModal([&](QWidget* dialog) {
      editBox = dialog->findChild<QLineEdit*>("fileNameEdit")->isVisible();
      readOnly = static_cast<QFileDialog*>(dialog)->testOption(QFileDialog::ReadOnly);
      static_cast<QDialog*>(dialog)->reject();
    });
    dialog_.Execute();
    EXPECT_EQ(editBox, c.editBox);
    EXPECT_EQ(readOnly, c.readOnly);
  }
}

TEST_F(DirDialogTest, TheRootLimitsBrowsing) {
  // HOME goes to the scratch folder and XDG_CONFIG_HOME is dropped so the personal folder resolves
  // to scratch/Documents; HOME is restored before any assertion can end the test.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", scratch_.Path().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  dialog_.InitialDirectory = idPersonal;  // scratch/Documents
  QString afterParent;
  AnswerNextModal([&](QWidget* dialog) {
    // Going to the parent from the root must leave the dialog in Documents, since the root bounds
    // browsing and the show hook's scratch folder lies above it.
    dialog->findChild<QToolButton*>("toParentButton")->click();
    afterParent = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
    AcceptButton(dialog)->click();
  });
  const bool chosen = dialog_.Execute();
  ::setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(chosen);
  const std::string documents = (scratch_.Path() / "Documents").string();
  EXPECT_EQ(afterParent.toStdString(), documents) << "the show hook's folder lies outside the root";
  EXPECT_EQ(dialog_.Directory, documents);
}

}  // namespace
}  // namespace ui
