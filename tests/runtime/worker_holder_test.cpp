// The worker holder: a parked worker goes on when resumed, and its event
// wakes a waiting worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "runtime/worker_holder.h"

namespace runtime {
namespace {

using namespace std::chrono_literals;

TEST(WorkerHolder, AParkedWorkerGoesOnWhenResumedAndTheEventWakesIt) {
  std::atomic<int> stage = 0;
  {
    TWorkerHolder holder;
    holder.SetEnabled(true);
    EXPECT_FALSE(holder.HasThread());
    // The worker parks itself at once, so stage stays 0 until Resume. After that, each set event
    // counts one round, and the worker resets the event before it waits again.
    holder.StartThread([&](TWorkerHolder& self) {
      self.Suspend();
      stage = 1;
      while (self.Enabled()) {
        if (self.WaitForEvent(10s)) {
          self.ResetEvent();
          ++stage;
        }
      }
    });
    EXPECT_TRUE(holder.HasThread());
    while (!holder.Suspended()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(stage, 0);
    holder.Resume();
    while (stage != 1) std::this_thread::sleep_for(1ms);
    holder.SetEvent();
    while (stage != 2) std::this_thread::sleep_for(1ms);
    // Disabling alone wouldn't wake a worker blocked in its ten-second wait. The extra event gives
    // it one last count before the loop sees Enabled false, so stage ends at 3.
    holder.SetEnabled(false);
    holder.SetEvent();
  }
  EXPECT_EQ(stage, 3);
}

// The event is reset by hand only: a successful wait leaves it set.
TEST(WorkerHolder, TheEventStaysSetUntilReset) {
  TWorkerHolder holder;
  EXPECT_FALSE(holder.WaitForEvent(1ms));
  holder.SetEvent();
  EXPECT_TRUE(holder.WaitForEvent(0ms));
  EXPECT_TRUE(holder.EventIsSet());
  holder.ResetEvent();
  EXPECT_FALSE(holder.EventIsSet());
}

}  // namespace
}  // namespace runtime
