#pragma once
// The floating-point control settings of the calling thread.

namespace platform {

// Sets the precision-control field to extended precision (the control word
// ORed with 0x300, other bits unchanged). Does nothing off x86.
void SetExtendedFpuPrecision();

// Puts back the process's default floating-point control settings, which a
// client library may have changed: the x87 control word (extended precision,
// all exceptions masked, rounding to nearest) and the SSE control register
// (all exceptions masked, rounding to nearest, no flush to zero). Does
// nothing off x86.
void RestoreDefaultFpuControl();

}  // namespace platform
