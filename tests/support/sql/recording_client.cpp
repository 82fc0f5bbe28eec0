/*
 * Loads the recording client library with dlopen and reaches its vardeck_recording_* control
 * functions through dlsym on each call, casting each symbol to the signature it is called with. A
 * missing library or symbol raises runtime_error, and an entry name the library does not know
 * raises invalid_argument. The constructor resets the library's records, so each RecordingClient
 * starts from zero counts, no segment lengths and no scripted failure.
 */
#include "tests/support/sql/recording_client.h"

#include <dlfcn.h>

#include <stdexcept>

namespace sqltest {

RecordingClient::RecordingClient() : handle_(dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + Path() + ": " + dlerror());
  Reset();
}

RecordingClient::~RecordingClient() { dlclose(handle_); }

// The path comes from the VARDECK_RECORDING_CLIENT macro given at build time.
std::string RecordingClient::Path() { return VARDECK_RECORDING_CLIENT; }

void* RecordingClient::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("recording client lacks ") + name);
  return symbol;
}

long RecordingClient::CallCount(const std::string& entry) const {
  auto* count = reinterpret_cast<long (*)(const char*)>(Symbol("vardeck_recording_call_count"));
  const long result = count(entry.c_str());
  // The library answers -1 for a name that is not among its entries.
  if (result < 0) throw std::invalid_argument("no client entry " + entry);
  return result;
}

std::vector<unsigned short> RecordingClient::SegmentLengths() const {
  auto* lengths = reinterpret_cast<std::size_t (*)(unsigned short*, std::size_t)>(
      Symbol("vardeck_recording_segment_lengths"));
  // The first call, with no buffer, only reports how many lengths are recorded; the second copies
  // at most that many and reports the count again, so the vector is shrunk if it came back
  // smaller.
  std::vector<unsigned short> result(lengths(nullptr, 0));
  const std::size_t count = lengths(result.data(), result.size());
  if (count < result.size()) result.resize(count);
  return result;
}

void RecordingClient::FailCall(const std::string& entry, const std::vector<ISC_STATUS>& words, long skip) {
  auto* fail = reinterpret_cast<int (*)(const char*, const ISC_STATUS*, std::size_t, long)>(
      Symbol("vardeck_recording_fail_call"));
  if (fail(entry.c_str(), words.data(), words.size(), skip) != 0) {
    throw std::invalid_argument("no client entry " + entry);
  }
}

void RecordingClient::Reset() { reinterpret_cast<void (*)()>(Symbol("vardeck_recording_reset"))(); }

}  // namespace sqltest
