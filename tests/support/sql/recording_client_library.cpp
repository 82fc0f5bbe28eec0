// The recording client library: a shared library that exports every entry
// point the binding looks up and forwards each call to the real client
// library (libfbclient.so.2, loaded at the first call), so tests can watch
// what the layer calls while the real server answers.
//
// It counts the calls of each entry, records the buffer length of every
// isc_get_segment call, and can fail a chosen call of an entry whose first
// parameter is the status vector: that call reaches no server, the status
// vector receives the scripted words and the call returns word 1.
//
// Every exported entry is a small x86-64 stub that keeps the caller's
// argument registers (and %rax, the vector-register count of a variadic
// call), asks RecordingRoute where the call goes, and jumps there with the
// stack unchanged, so one stub serves every signature. The control functions
// vardeck_recording_* are what tests/support/sql/recording_client.h calls.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "dbclient/client_entries.h"

#if !defined(__x86_64__)
#error "the recording client library's entry stubs are written for x86-64"
#endif

using dbclient::ClientEntry;
using dbclient::kClientEntryCount;
using dbclient::kClientEntryNames;

struct RecordingSlot {
  std::size_t index;
};

#define VARDECK_RECORDING_SLOT(name, type, busy)                                         \
  extern "C" {                                                                             \
  __attribute__((visibility("hidden"))) RecordingSlot recording_slot_##name{               \
      static_cast<std::size_t>(ClientEntry::name)};                                        \
  }
VARDECK_CLIENT_ENTRIES(VARDECK_RECORDING_SLOT)
#undef VARDECK_RECORDING_SLOT

#define VARDECK_RECORDING_STUB(name, type, busy)                                 \
  asm(".text\n"                                                                  \
      ".globl " #name "\n"                                                       \
      ".type " #name ", @function\n" #name ":\n"                                 \
      "  push %rdi\n  push %rsi\n  push %rdx\n  push %rcx\n"                     \
      "  push %r8\n  push %r9\n  push %rax\n"                                    \
      "  lea recording_slot_" #name "(%rip), %rdi\n"                             \
      "  call RecordingRoute\n"                                                  \
      "  mov %rax, %r11\n"                                                       \
      "  pop %rax\n  pop %r9\n  pop %r8\n  pop %rcx\n  pop %rdx\n  pop %rsi\n"   \
      "  pop %rdi\n"                                                             \
      "  jmp *%r11\n"                                                            \
      ".size " #name ", .-" #name "\n");
VARDECK_CLIENT_ENTRIES(VARDECK_RECORDING_STUB)
#undef VARDECK_RECORDING_STUB

namespace {

constexpr const char* kRealLibrary = "libfbclient.so.2";

struct Failure {
  bool armed = false;
  long skip = 0;
  std::vector<ISC_STATUS> words;
};

struct Recorder {
  std::mutex lock;
  void* real_library = nullptr;
  void* real[kClientEntryCount] = {};
  long counts[kClientEntryCount] = {};
  std::vector<unsigned short> segment_lengths;
  Failure failures[kClientEntryCount];
};

Recorder& State() {
  static Recorder recorder;
  return recorder;
}

// The scripted words of the failing call, handed from the route to the
// failing routine on the calling thread.
thread_local std::vector<ISC_STATUS> pending_failure;

void LoadRealLibrary(Recorder& recorder) {
  if (recorder.real_library != nullptr) return;
  recorder.real_library = dlopen(kRealLibrary, RTLD_NOW | RTLD_LOCAL);
  if (recorder.real_library == nullptr) return;
  for (std::size_t i = 0; i < kClientEntryCount; ++i) {
    recorder.real[i] = dlsym(recorder.real_library, kClientEntryNames[i]);
  }
}

ISC_STATUS FailWithScript(ISC_STATUS* status) {
  std::memset(status, 0, sizeof(ISC_STATUS_ARRAY));
  std::memcpy(status, pending_failure.data(),
              std::min(pending_failure.size(), std::size(ISC_STATUS_ARRAY{})) * sizeof(ISC_STATUS));
  return status[1];
}

// An entry the real library does not export, or no real library at all.
ISC_STATUS FailUnavailable(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = isc_unavailable;
  status[2] = isc_arg_end;
  return status[1];
}

ISC_STATUS RecordGetSegment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short* actual_length,
                            unsigned short buffer_length, ISC_SCHAR* buffer) {
  Recorder& recorder = State();
  {
    std::lock_guard guard(recorder.lock);
    recorder.segment_lengths.push_back(buffer_length);
  }
  auto* real = reinterpret_cast<decltype(&RecordGetSegment)>(
      recorder.real[static_cast<std::size_t>(ClientEntry::isc_get_segment)]);
  return real(status, blob, actual_length, buffer_length, buffer);
}

}  // namespace

extern "C" __attribute__((visibility("hidden"), used)) void* RecordingRoute(const RecordingSlot* slot) {
  Recorder& recorder = State();
  std::lock_guard guard(recorder.lock);
  LoadRealLibrary(recorder);
  const std::size_t index = slot->index;
  ++recorder.counts[index];
  Failure& failure = recorder.failures[index];
  if (failure.armed) {
    if (failure.skip == 0) {
      failure.armed = false;
      pending_failure = failure.words;
      return reinterpret_cast<void*>(&FailWithScript);
    }
    --failure.skip;
  }
  if (recorder.real[index] == nullptr) return reinterpret_cast<void*>(&FailUnavailable);
  if (index == static_cast<std::size_t>(ClientEntry::isc_get_segment)) {
    return reinterpret_cast<void*>(&RecordGetSegment);
  }
  return recorder.real[index];
}

namespace {

long EntryIndex(const char* entry) {
  for (std::size_t i = 0; i < kClientEntryCount; ++i) {
    if (std::strcmp(kClientEntryNames[i], entry) == 0) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

extern "C" {

long vardeck_recording_call_count(const char* entry) {
  const long index = EntryIndex(entry);
  if (index < 0) return -1;
  Recorder& recorder = State();
  std::lock_guard guard(recorder.lock);
  return recorder.counts[index];
}

std::size_t vardeck_recording_segment_lengths(unsigned short* lengths, std::size_t capacity) {
  Recorder& recorder = State();
  std::lock_guard guard(recorder.lock);
  const std::size_t count = recorder.segment_lengths.size();
  std::copy_n(recorder.segment_lengths.begin(), std::min(count, capacity), lengths);
  return count;
}

int vardeck_recording_fail_call(const char* entry, const ISC_STATUS* words, std::size_t word_count,
                                long skip) {
  const long index = EntryIndex(entry);
  if (index < 0) return -1;
  Recorder& recorder = State();
  std::lock_guard guard(recorder.lock);
  recorder.failures[index] = Failure{true, skip, std::vector<ISC_STATUS>(words, words + word_count)};
  return 0;
}

void vardeck_recording_reset() {
  Recorder& recorder = State();
  std::lock_guard guard(recorder.lock);
  std::fill(std::begin(recorder.counts), std::end(recorder.counts), 0);
  recorder.segment_lengths.clear();
  for (Failure& failure : recorder.failures) failure = Failure{};
}

}  // extern "C"
