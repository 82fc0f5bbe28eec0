/*
 * Computes a rounded percentage from the attached stream and logs it when it has moved far enough
 * or the stream has reached its end.
 */
#include "app/archive/stream_progress_adapter.h"

#include <cmath>
#include <string>
#include <utility>

namespace app {

namespace {

int Percent(uint64_t position, uint64_t size) {
  // An empty source counts as done.
  if (size == 0) return 100;
  return static_cast<int>(std::nearbyint(static_cast<double>(position) * 100.0 / static_cast<double>(size)));
}

}  // namespace

TStreamProgressAdapter::TStreamProgressAdapter(TLogEvent OnLog) : FOnLog(std::move(OnLog)) {}

void TStreamProgressAdapter::Attach(const FileStream& stream) { FStream = &stream; }

void TStreamProgressAdapter::DoProgress() {
  if (!FOnLog || FStream == nullptr) return;
  const uint64_t position = FStream->Position();
  const uint64_t size = FStream->Size();
  const int percent = Percent(position, size);
  // FLastPercent starts at 0, so 20% is skipped and 21% reports; a position equal to the size
  // always reports, even again.
  if (position != size && percent - FLastPercent <= 20) return;
  FLastPercent = percent;
  std::string text = std::to_string(percent) + "%";
  if (percent < 100) text += ".. ";
  FOnLog(text, false, false);
}

}  // namespace app
