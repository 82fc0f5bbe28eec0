#include "platform/fpu_control.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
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

}  // namespace platform
