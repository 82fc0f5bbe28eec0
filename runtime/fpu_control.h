#pragma once
// The floating-point control settings of the calling thread.

namespace runtime {

// Sets the x87 control word back to the process default (all exceptions
// masked, extended precision, round to nearest), as the layer does after
// every client call. Does nothing off x86.
void RestoreDefaultFpuControl();

}  // namespace runtime
