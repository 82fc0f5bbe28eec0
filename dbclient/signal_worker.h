#pragma once
// Waking the worker thread of a database component.
#include "runtime/worker_holder.h"

namespace dbclient {

// Sets the holder's event and, when its worker is parked, resumes it.
void SignalWorkerThread(runtime::TWorkerHolder& holder);

}  // namespace dbclient
