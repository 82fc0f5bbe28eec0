#pragma once
// The tests' handle on the recording client library: its path, to give a
// database as LibraryName, and its counters and scripted failures. The
// library forwards every call to the real client library. Counts are
// process-wide; a RecordingClient starts them afresh.
#include <ibase.h>

#include <string>
#include <vector>

namespace sqltest {

class RecordingClient {
 public:
  // Loads the library (if not yet loaded) and resets its records.
  RecordingClient();
  ~RecordingClient();
  RecordingClient(const RecordingClient&) = delete;
  RecordingClient& operator=(const RecordingClient&) = delete;

  // The library's path, for TVdSqlDatabase::SetLibraryName.
  static std::string Path();

  // Calls of `entry` since the last reset.
  long CallCount(const std::string& entry) const;
  // The buffer length of every isc_get_segment call, in order.
  std::vector<unsigned short> SegmentLengths() const;
  // After `skip` more calls of `entry` pass through, the next one fails: its
  // status vector receives `words` and it returns words[1]. Only for entries
  // whose first parameter is the status vector.
  void FailCall(const std::string& entry, const std::vector<ISC_STATUS>& words, long skip = 0);
  // Clears the counts, the lengths and any scripted failure.
  void Reset();

 private:
  void* Symbol(const char* name) const;

  void* handle_;
};

}  // namespace sqltest
