/*
 * On x86 builds this loads the library's default x87 control word; on other targets the function
 * is empty.
 */
#include "runtime/fpu_control.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace runtime {

void RestoreDefaultFpuControl() {
#if defined(__i386__) || defined(__x86_64__)
  fpu_control_t control_word = _FPU_DEFAULT;
  _FPU_SETCW(control_word);
#endif
}

}  // namespace runtime
