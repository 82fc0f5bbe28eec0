// The password edit on a real widget, offscreen.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>

#include "app/ui/password_edit.h"

namespace ui {
namespace {

// TPasswordEdit masks from construction. Switching masking off and on changes only the echo mode,
// never the text. Setting the "Password" property reaches the same setting as SetPassword.
TEST(PasswordEditTest, MasksByDefaultAndShowsTheSameTextWhenSwitchedOff) {
  TPasswordEdit edit;
  EXPECT_TRUE(edit.Password());
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  QTest::keyClicks(&edit, "s3cret");
  EXPECT_EQ(edit.text(), "s3cret");
  EXPECT_NE(edit.displayText(), "s3cret");

  edit.SetPassword(false);
  EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
  EXPECT_EQ(edit.displayText(), "s3cret");
  EXPECT_EQ(edit.text(), "s3cret");

  // setProperty sets the same masking as SetPassword(true): the echo mode goes back to Password
  // and the typed text is kept.
  edit.setProperty("Password", true);
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  EXPECT_EQ(edit.text(), "s3cret");
}

TEST(PasswordEditTest, AMaskedTextCannotBeCopiedOut) {
  TPasswordEdit edit;
  edit.setText("s3cret");
  // The clipboard gets a known text first, so the test can tell whether copy() wrote anything.
  QGuiApplication::clipboard()->setText("before");
  edit.selectAll();
  // While masked, copy() leaves the clipboard's earlier text in place. Unmasked, the same
  // selection copies the real text.
  edit.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  edit.SetPassword(false);
  edit.selectAll();
  edit.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "s3cret");
}

}  // namespace
}  // namespace ui
