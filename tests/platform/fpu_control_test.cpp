// Floating-point control settings: what a client library changed is put
// back to the process defaults.
#include <gtest/gtest.h>

#include <fpu_control.h>
#include <xmmintrin.h>

#include "platform/fpu_control.h"

namespace platform {
namespace {

TEST(FpuControl, RestoringPutsBackTheDefaultX87AndSseSettings) {
  fpu_control_t changed = _FPU_SINGLE | _FPU_RC_UP | 0x3F;
  _FPU_SETCW(changed);
  _mm_setcsr(0x8000 | 0x6000 | 0x1F80);  // flush to zero, rounding towards zero
  RestoreDefaultFpuControl();
  fpu_control_t word = 0;
  _FPU_GETCW(word);
  EXPECT_EQ(word & 0x1F3F, _FPU_DEFAULT & 0x1F3F);
  EXPECT_EQ(_mm_getcsr() & 0xFFC0, 0x1F80u);
  volatile long double one = 1;
  long double third = one / 3;
  EXPECT_NE(static_cast<long double>(static_cast<double>(third)), third);
}

}  // namespace
}  // namespace platform
