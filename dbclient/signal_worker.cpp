/*
 * Sets the event before resuming, so a resumed worker finds it already set.
 */
#include "dbclient/signal_worker.h"

namespace dbclient {

void SignalWorkerThread(runtime::TWorkerHolder& holder) {
  holder.SetEvent();
  if (holder.HasThread() && holder.Suspended()) holder.Resume();
}

}  // namespace dbclient
