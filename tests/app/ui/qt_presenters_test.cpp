// The window layer's message box and beep on the offscreen platform: icons,
// buttons and answers from the MB_ flags, the owner as parent, boxes asked
// for by another thread, and handlers whose errors end in the error box.
#include "app/ui/qt_presenters.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/ui/guarded_slot.h"
#include "platform/message_box.h"
#include "tests/app/ui/modal_answer.h"

namespace ui {
namespace {

using testsupport::AnswerNextModal;

// What a box showed.
struct SeenBox {
  // These fields are filled from the box as the answer reaches it, before it is closed. They stay
  // readable after MessageBox returns.
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QWidget* parent = nullptr;
};

// Answers the next box with `press` (or by closing it when press is
// NoButton) and records what it showed.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton press) {
  // The answer comes from a timer that fires inside the box's modal loop, because
  // platform::MessageBox blocks until the box closes. `seen` is captured by reference, so it must
  // outlive the box.
  AnswerNextModal([&seen, press](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget()};
    if (press == QMessageBox::NoButton)
      box->close();
    else
      box->button(press)->click();
  });
}

// Presenters are installed for each test and removed after it, so platform::MessageBox shows Qt
// boxes only within one test.
class QtPresenters : public ::testing::Test {
 protected:
  QtPresenters() { InstallQtPresenters(); }
  ~QtPresenters() override { RemoveQtPresenters(); }
};

// Each case maps MB_ flags to an icon and buttons, and the pressed button to a return ID. For
// example, MB_YESNO | MB_ICONQUESTION with No pressed returns IDNO. MB_ICONINFORMATION alone still
// gets an Ok button, and MB_SERVICE_NOTIFICATION changes neither icon nor buttons.
TEST_F(QtPresenters, FlagsGiveIconAndButtonsAndThePressedButtonGivesTheAnswer) {
  using B = QMessageBox;
  struct Case {
    uint32_t flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int answer;
  } cases[] = {
      {platform::MB_OK | platform::MB_ICONERROR, B::Critical, B::Ok, B::Ok, platform::IDOK},
      {platform::MB_OK | platform::MB_ICONWARNING, B::Warning, B::Ok, B::Ok, platform::IDOK},
      {platform::MB_ICONINFORMATION, B::Information, B::Ok, B::Ok, platform::IDOK},
      {platform::MB_YESNO | platform::MB_ICONQUESTION, B::Question, B::Yes | B::No, B::Yes, platform::IDYES},
      {platform::MB_YESNO | platform::MB_ICONQUESTION, B::Question, B::Yes | B::No, B::No, platform::IDNO},
      {platform::MB_OKCANCEL, B::NoIcon, B::Ok | B::Cancel, B::Cancel, platform::IDCANCEL},
      {platform::MB_YESNOCANCEL | platform::MB_ICONWARNING, B::Warning, B::Yes | B::No | B::Cancel, B::No,
       platform::IDNO},
      {platform::MB_OK | platform::MB_ICONWARNING | platform::MB_SERVICE_NOTIFICATION, B::Warning, B::Ok, B::Ok,
       platform::IDOK},
  };
  for (const Case& c : cases) {
    SeenBox seen;
    AnswerNextBox(seen, c.press);
    // Streaming the flags names the failing case in the test output.
    EXPECT_EQ(platform::MessageBox("Vardeck", "Line one\r\nLine two", c.flags), c.answer) << c.flags;
    EXPECT_EQ(seen.title, "Vardeck");
    // The "\r\n" in the passed text shows as "\n" in the box.
    EXPECT_EQ(seen.text, "Line one\nLine two");
    EXPECT_EQ(seen.icon, c.icon) << c.flags;
    EXPECT_EQ(seen.buttons, c.buttons) << c.flags;
    EXPECT_EQ(seen.parent, nullptr);
  }
}

// A Yes/No/Cancel box closed without a press returns IDCANCEL.
TEST_F(QtPresenters, AQuestionClosedWithoutAnAnswerGetsTheButtonThatChangesNothing) {
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::NoButton);
  EXPECT_EQ(platform::MessageBox("Vardeck", "Change it?", platform::MB_YESNOCANCEL), platform::IDCANCEL);
}

// The owner is destroyed at the end of the inner scope. The next box must then get no parent
// rather than the destroyed widget.
TEST_F(QtPresenters, TheOwnerIsTheParentOfTheBoxesWhileItLives) {
  SeenBox seen;
  {
    QWidget owner;
    SetMessageBoxOwner(&owner);
    AnswerNextBox(seen, QMessageBox::Ok);
    platform::MessageBox("Vardeck", "owned", platform::MB_OK);
    EXPECT_EQ(seen.parent, &owner);
  }
  AnswerNextBox(seen, QMessageBox::Ok);
  platform::MessageBox("Vardeck", "owner gone", platform::MB_OK);
  EXPECT_EQ(seen.parent, nullptr);
}

// The worker thread asks for the box while the main thread pumps events in qWaitFor, so the box
// can show there and the timer can answer it. The wait ends once `answer` leaves its starting 0.
TEST_F(QtPresenters, AnotherThreadsBoxIsShownOnTheWindowThreadAndItsAnswerGoesBack) {
  std::atomic<int> answer{0};
  std::atomic<bool> beeped{false};
  std::thread worker([&] {
    platform::MessageBeep();  // handed over without waiting for the window thread
    beeped = true;
    answer = platform::MessageBox("Vardeck", "Confirm to perform restore test?",
                                  platform::MB_YESNO | platform::MB_ICONQUESTION);
  });
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::No);
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 5000));
  // The worker is joined only after its answer has arrived, so the thread has ended before the
  // checks read `beeped` and `answer`.
  worker.join();
  EXPECT_TRUE(beeped);
  EXPECT_EQ(answer, platform::IDNO);
  EXPECT_EQ(seen.text, "Confirm to perform restore test?");
}

// Guarded catches the exception thrown on the second call. Its message becomes the text of a
// Critical box captioned "Vardeck", and the call returns normally with calls at 2.
TEST_F(QtPresenters, AGuardedHandlersErrorEndsInTheErrorBoxAndGoesNoFurther) {
  int calls = 0;
  auto handler = Guarded([&](int times) {
    calls += times;
    if (calls > 1) throw std::runtime_error("Unable to write to /etc/vardeck.ini");
  });
  handler(1);  // no box: nothing raised
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::Ok);
  handler(1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen.title, "Vardeck");
  EXPECT_EQ(seen.text, "Unable to write to /etc/vardeck.ini");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace ui
