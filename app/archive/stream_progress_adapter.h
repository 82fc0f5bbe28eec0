#pragma once
// Turns the progress of a compression or decompression into percentage texts
// for a log callback. The percentage is the position of the copy's source
// stream against its size, rounded to the nearest integer (ties to even). A
// step is reported only when it lies more than 20 points past the last one
// reported, or when the source is at its end, which always reports (a
// zero-byte source reports 100%). The text is the number, "%" and ".. ", or
// "100%" alone; it goes to the callback with Batched and NewLine false, and
// the callback's answer is ignored. Nothing is reported without a callback.
#include "app/archive/file_stream.h"
#include "app/common/log_event.h"

namespace app {

class TStreamProgressAdapter {
 public:
  explicit TStreamProgressAdapter(TLogEvent OnLog);

  // Makes `stream` the one whose position and size give the percentage; the
  // compression routines call it with their source.
  void Attach(const FileStream& stream);
  // The progress handler: reports the current percentage when the rule allows.
  void DoProgress();

 private:
  TLogEvent FOnLog;
  const FileStream* FStream = nullptr;
  int FLastPercent = 0;
};

}  // namespace app
