#pragma once
// A single-line edit whose text is masked while Password is true (the
// default). Switching Password shows or masks the text at once and keeps it;
// while masked, the text cannot be copied out of the edit.
#include <QLineEdit>

namespace ui {

class TPasswordEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool Password READ Password WRITE SetPassword)

 public:
  explicit TPasswordEdit(QWidget* parent = nullptr);

  bool Password() const { return FPassword; }
  void SetPassword(bool Value);

 private:
  bool FPassword = false;
};

}  // namespace ui
