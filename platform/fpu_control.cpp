/*
 * Changes the calling thread's floating-point control state: raising precision touches only the
 * x87 control word, while the reset also rewrites the SSE control register; each part compiles
 * only for its architecture.
 */
#include "platform/fpu_control.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace platform {

void SetExtendedFpuPrecision() {
#if defined(__i386__) || defined(__x86_64__)
  fpu_control_t control_word;
  _FPU_GETCW(control_word);
  control_word |= 0x300;
  _FPU_SETCW(control_word);
#endif
}

void RestoreDefaultFpuControl() {
#if defined(__i386__) || defined(__x86_64__)
  fpu_control_t control_word = _FPU_DEFAULT;
  _FPU_SETCW(control_word);
#endif
#if defined(__SSE__)
  constexpr unsigned kDefaultSseControl = 0x1F80;
  _mm_setcsr(kDefaultSseControl);
#endif
}

}  // namespace platform
