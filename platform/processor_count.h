#pragma once
// The number of processors this process may run on (its affinity mask, as
// `nproc` counts them); at least 1.

namespace platform {

unsigned UsableProcessorCount();

}  // namespace platform
