/*
 * Masks or shows the text by switching the echo mode; the constructor turns masking on, because
 * the flag starts out false.
 */
#include "app/ui/password_edit.h"

namespace ui {

TPasswordEdit::TPasswordEdit(QWidget* parent) : QLineEdit(parent) { SetPassword(true); }

void TPasswordEdit::SetPassword(bool Value) {
  if (Value == FPassword) return;
  FPassword = Value;
  setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace ui
