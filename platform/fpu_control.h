#pragma once
// The x87 floating-point control word of the calling thread.

namespace platform {

// Sets the precision-control field to extended precision (the control word
// ORed with 0x300, other bits unchanged). Does nothing off x86.
void SetExtendedFpuPrecision();

}  // namespace platform
