// The log window on the offscreen platform: AddLog's batching on a clock
// driven by hand, the memo, the button and the refusal to close while a
// worker runs.
#include "app/ui/log_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tick_count.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(TicksElapsed, CountsAcrossTheWrapOfThe32BitCounter) {
  struct Case {
    uint32_t start, now, elapsed;
  } cases[] = {{1000, 1301, 301}, {0xFFFFFFFFu - 295, 200, 496}, {5, 5, 0}, {0xFFFFFFFFu, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::TicksElapsed(c.start, [&] { return c.now; }), c.elapsed) << c.start << " to " << c.now;
}

// A log window on a clock that the test sets.
class LogWindow : public ::testing::Test {
 protected:
  // Read by the worker's AddLog, set by the test on the window's thread.
  std::atomic<uint32_t> now{10000};
  TDLGLog window{nullptr, [this] { return now.load(); }};

  QPlainTextEdit* Memo() { return window.findChild<QPlainTextEdit*>("Memo1"); }
  QPushButton* Button() { return window.findChild<QPushButton*>("BTClose"); }

  // The memo's lines once every posted text has arrived.
  std::vector<std::string> Lines() {
    QCoreApplication::sendPostedEvents(&window);
    std::vector<std::string> lines;
    QString text = Memo()->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
  }

  void Batched(const std::string& text, uint32_t at) {
    now = at;
    EXPECT_TRUE(window.AddLog(text, true, true));
  }
  void Unbatched(const std::string& text, uint32_t at, bool new_line = true) {
    now = at;
    EXPECT_TRUE(window.AddLog(text, false, new_line));
  }
};

TEST_F(LogWindow, BatchedLinesArriveTogetherOnceMoreThan300MsHavePassed) {
  Batched("gbak: line 1", 10000);  // the first of a stretch goes at once
  EXPECT_THAT(Lines(), ElementsAre("gbak: line 1"));
  Batched("gbak: line 2", 10010);
  Batched("gbak: line 3", 10050);
  Batched("gbak: line 4", 10090);
  Batched("gbak: line 5", 10300);  // exactly 300 ms: still collected
  EXPECT_THAT(Lines(), ElementsAre("gbak: line 1"));
  Batched("gbak: line 6", 10301);
  EXPECT_THAT(Lines(), ElementsAre("gbak: line 1", "gbak: line 2", "gbak: line 3", "gbak: line 4", "gbak: line 5",
                                   "gbak: line 6"));
}

TEST_F(LogWindow, AnUnbatchedLinePostsThePendingLinesFirst) {
  Unbatched("Backup of x", 10000);
  Batched("gbak: a", 10100);  // first batched line after unbatched ones: at once
  Batched("gbak: b", 10150);
  Batched("gbak: c", 10200);
  EXPECT_THAT(Lines(), ElementsAre("Backup of x", "gbak: a"));
  Unbatched("Backup aborted by user!", 10210);
  EXPECT_THAT(Lines(), ElementsAre("Backup of x", "gbak: a", "gbak: b", "gbak: c", "Backup aborted by user!"));
}

TEST_F(LogWindow, ABatchedStretchMeasuresItsFirstLineFromTheLastPostingAndThenStartsAfresh) {
  Batched("one", 10000);
  Unbatched("between", 10100);
  Batched("two", 10200);  // 200 ms since the last batched posting: collected
  EXPECT_THAT(Lines(), ElementsAre("one", "between"));
  Batched("three", 10450);  // 250 ms since the stretch began: still collected
  EXPECT_THAT(Lines(), ElementsAre("one", "between"));
  Batched("four", 10501);
  EXPECT_THAT(Lines(), ElementsAre("one", "between", "two", "three", "four"));
}

TEST_F(LogWindow, StepsWithoutNewLineExtendTheLastLineAndStartAnEmptyLog) {
  Unbatched("0%.. ", 10000, false);
  EXPECT_THAT(Lines(), ElementsAre("0%.. "));
  Unbatched("Backup is compressed, decompressing: ", 10010);
  Unbatched("20%.. ", 10020, false);
  Unbatched("100%", 10030, false);
  EXPECT_THAT(Lines(), ElementsAre("0%.. ", "Backup is compressed, decompressing: 20%.. 100%"));
}

TEST_F(LogWindow, AfterTheWrapOfTheTickCountTheBatchingStillMeasuresRightly) {
  Batched("before the wrap", 0xFFFFFFFFu - 295);
  Batched("just after", 2);  // 298 ms later
  EXPECT_THAT(Lines(), ElementsAre("before the wrap"));
  Batched("496 ms later", 200);
  EXPECT_THAT(Lines(), ElementsAre("before the wrap", "just after", "496 ms later"));
}

TEST_F(LogWindow, EmptyServerLinesAndLineBreaksInsideATextBecomeLines) {
  Unbatched("first\r\nsecond", 10000);
  Batched("", 10001);
  Unbatched("last", 10002);
  EXPECT_THAT(Lines(), ElementsAre("first", "second", "", "last"));
}

TEST_F(LogWindow, AnEmptyServerLineWaitingAloneIsHandedOverLikeAnyOther) {
  Batched("gbak: a", 10000);
  Batched("", 10010);  // collected on its own
  Batched("gbak: b", 10400);
  EXPECT_THAT(Lines(), ElementsAre("gbak: a", "", "gbak: b"));
  Batched("", 10410);  // the empty line that ends the server's output
  Unbatched("Backup complete", 10420);
  EXPECT_THAT(Lines(), ElementsAre("gbak: a", "", "gbak: b", "", "Backup complete"));
}

// A worker's work that the test steps through: each step waits for the test.
class Steps {
 public:
  void Allow(int step) { allowed_ = step; }
  void WaitFor(int step) {
    while (allowed_ < step) std::this_thread::yield();
  }

 private:
  std::atomic<int> allowed_{0};
};

// Runs `test` on the window's thread while the window shows modally.
void WhileShown(const std::function<void()>& test) { QTimer::singleShot(0, test); }

// Waits on the window's thread, handling its events, until done holds.
bool Await(const std::function<bool()>& done, int milliseconds = 5000) {
  return QTest::qWaitFor(done, milliseconds);
}

TEST_F(LogWindow, AbortIsAnsweredByTheNextCallWhoseTextStillShows) {
  Steps steps;
  std::vector<bool> answers;
  bool shown_during_run = false;
  WhileShown([&] {
    shown_during_run = window.isVisible();
    EXPECT_EQ(Button()->text(), "Abort!");
    ASSERT_TRUE(Await([&] { return Lines().size() == 1; }));
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_EQ(Button()->text(), "Abort!") << "the button stays until the worker ends";
    EXPECT_TRUE(Button()->isEnabled());
    steps.Allow(1);
    ASSERT_TRUE(Await([&] { return Button()->text() == "Close"; }));
    QTest::mouseClick(Button(), Qt::LeftButton);
  });

  window.RunWorker([&](const app::TLogEvent& on_log) {
    answers.push_back(on_log("started", false, true));
    steps.WaitFor(1);
    answers.push_back(on_log("stopping", false, true));
  });

  EXPECT_TRUE(shown_during_run);
  EXPECT_FALSE(window.isVisible());
  EXPECT_THAT(answers, ElementsAre(true, false));
  EXPECT_THAT(Lines(), ElementsAre("started", "stopping"));
}

TEST_F(LogWindow, PendingLinesArriveByTheTimerAndAtTheWorkersEndWithoutAWordFromTheServer) {
  Steps steps;
  WhileShown([&] {
    ASSERT_TRUE(Await([&] { return Lines().size() == 1; }));
    now += 301;  // the timer finds the pending line due
    EXPECT_TRUE(Await([&] { return Lines().size() == 2; }));
    steps.Allow(1);
    ASSERT_TRUE(Await([&] { return Button()->text() == "Close"; }));
    QTest::keyClick(&window, Qt::Key_Return);  // the default button
  });

  window.RunWorker([&](const app::TLogEvent& on_log) {
    on_log("gbak: first", true, true);
    on_log("gbak: waits for the timer", true, true);
    steps.WaitFor(1);
    on_log("gbak: pending when the run ends", true, true);
  });

  EXPECT_THAT(Lines(), ElementsAre("gbak: first", "gbak: waits for the timer", "gbak: pending when the run ends"));
}

TEST_F(LogWindow, TheWindowStaysAndTheRunGoesOnWhateverTriesToCloseItWhileTheWorkerRuns) {
  Steps steps;
  std::vector<std::string> stayed;
  bool answer_after_attempts = false;
  auto attempt_to_close = [&] {
    struct Attempt {
      const char* name;
      std::function<void()> close;
    } attempts[] = {
        {"Escape", [&] { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"close event", [&] { window.close(); }},
        {"application quit", [] { QCoreApplication::quit(); }},
    };
    for (const Attempt& attempt : attempts) {
      attempt.close();
      QTest::qWait(50);
      if (window.isVisible()) stayed.push_back(attempt.name);
    }
    steps.Allow(1);
    ASSERT_TRUE(Await([&] { return Button()->text() == "Close"; }));
    QTest::keyClick(&window, Qt::Key_Escape);
  };

  // Inside the application's own loop, as the main window runs it.
  QTimer::singleShot(0, [&] {
    WhileShown(attempt_to_close);
    window.RunWorker([&](const app::TLogEvent& on_log) {
      on_log("running", false, true);
      steps.WaitFor(1);
      answer_after_attempts = on_log("still running", false, true);
    });
    QCoreApplication::quit();
  });
  QApplication::exec();

  EXPECT_THAT(stayed, ElementsAre("Escape", "close event", "application quit"));
  EXPECT_TRUE(answer_after_attempts) << "nothing but the button aborts the run";
  EXPECT_FALSE(window.isVisible());
}

TEST_F(LogWindow, WhenTheApplicationsLoopsEndTheRunIsAbortedAndItsWorkerJoinedBeforeTheCallReturns) {
  std::atomic<bool> worker_done{false};
  bool answer = true;
  QTimer::singleShot(0, [&] {
    WhileShown([&] { QCoreApplication::exit(0); });
    window.RunWorker([&](const app::TLogEvent& on_log) {
      while (answer) {
        answer = on_log("server line", true, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      on_log("Backup aborted by user!", false, true);
      worker_done = true;
    });
    EXPECT_TRUE(worker_done) << "the worker has ended when the call returns";
  });
  QApplication::exec();

  EXPECT_FALSE(answer);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Lines().back(), "Backup aborted by user!");
}

TEST_F(LogWindow, EachRunStartsWithAnEmptyMemoAndNoStaleAbortOrPendingText) {
  // A run aborted by the user while batched lines come faster than they are
  // handed to the memo, so that its last one may still wait in the batch.
  WhileShown([&] {
    ASSERT_TRUE(Await([&] { return !Lines().empty(); }));
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(Await([&] { return Button()->text() == "Close"; }));
    QTest::mouseClick(Button(), Qt::LeftButton);
  });
  window.RunWorker([&](const app::TLogEvent& on_log) {
    while (on_log("old line", true, true)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });

  bool answer = false;
  WhileShown([&] {
    ASSERT_TRUE(Await([&] { return Button()->text() == "Close"; }));
    QTest::mouseClick(Button(), Qt::LeftButton);
  });
  window.RunWorker([&](const app::TLogEvent& on_log) { answer = on_log("new line", true, true); });

  EXPECT_TRUE(answer);
  EXPECT_THAT(Lines(), ElementsAre("new line"));
}

}  // namespace
}  // namespace ui
