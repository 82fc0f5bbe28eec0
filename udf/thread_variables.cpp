#include "udf/thread_variables.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace tovrik {

namespace {

// The thread-local slot; each thread's value is its TThreadLocalVariables,
// owned by the registry below. malloc is thread-safe, so nothing needs to be
// switched into multi-threaded mode at start.
pthread_key_t ThreadVariablesSlot;
std::atomic<bool> slotAllocated{false};

// Every live thread state, so that the unload can free the states of threads
// that are still running. The lock is taken only when a thread's state is
// created or freed, never on the path of an ordinary call.
std::mutex registryLock;
std::unordered_map<TThreadLocalVariables*, std::unique_ptr<TThreadLocalVariables>> registry;

// Runs StartLibrary when the library is loaded and UnloadLibrary when it is
// unloaded; defined after the registry so that it goes first at unload.
struct LibraryLifetime {
  LibraryLifetime() { StartLibrary(); }
  ~LibraryLifetime() { UnloadLibrary(); }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};
LibraryLifetime lifetime;

constexpr std::uint64_t kLargestBuffer = UINT32_MAX / kBufferStep * kBufferStep;

std::uint32_t RoundUpToStep(std::uint64_t len) {
  return static_cast<std::uint32_t>((len + kBufferStep - 1) / kBufferStep * kBufferStep);
}

}  // namespace

TThreadLocalVariables::TThreadLocalVariables()
    : ResultBuffer(static_cast<char*>(std::malloc(kBufferStep))), ResultBufferSize(kBufferStep) {
  if (!ResultBuffer) throw std::bad_alloc();
  ResultBuffer.get()[0] = '\0';
}

TThreadLocalVariables* CurrentThreadVariables() {
  if (!slotAllocated.load(std::memory_order_acquire)) return nullptr;
  if (auto* current = static_cast<TThreadLocalVariables*>(pthread_getspecific(ThreadVariablesSlot)))
    return current;
  auto created = std::make_unique<TThreadLocalVariables>();
  TThreadLocalVariables* current = created.get();
  {
    std::lock_guard guard(registryLock);
    registry.emplace(current, std::move(created));
  }
  if (pthread_setspecific(ThreadVariablesSlot, current) != 0) {
    ThreadDetachHook(current);
    throw std::bad_alloc();
  }
  return current;
}

char* CopyToThreadBuffer(const char* source, char* dest, std::uint32_t len) {
  if (len == 0) {
    std::size_t size = source ? std::strlen(source) + 1 : 1;
    if (size > UINT32_MAX) throw std::bad_alloc();
    len = static_cast<std::uint32_t>(size);
  }
  if (!dest) {
    // The buffer's size is a multiple of 4096 that fits 32 bits.
    if (len > kLargestBuffer) throw std::bad_alloc();
    TThreadLocalVariables* variables = CurrentThreadVariables();
    char* old = variables->ResultBuffer.get();
    bool sourceIsBuffer = source == old;
    if (variables->ResultBufferSize < len ||
        variables->ResultBufferSize > static_cast<std::uint64_t>(len) + kBufferStep) {
      std::uint32_t size = RoundUpToStep(len);
      auto* resized = static_cast<char*>(std::realloc(old, size));
      if (!resized) throw std::bad_alloc();
      variables->ResultBuffer.release();
      variables->ResultBuffer.reset(resized);
      variables->ResultBufferSize = size;
    }
    dest = variables->ResultBuffer.get();
    // realloc kept the text when the source was the buffer itself.
    if (sourceIsBuffer) return dest;
  }
  if (source == dest) return dest;
  if (source && len != 1)
    std::memcpy(dest, source, len);
  else
    dest[0] = '\0';
  return dest;
}

const char* ReturnThreadText(const char* text) noexcept {
  if (!slotAllocated.load(std::memory_order_acquire)) return kStartFailureText;
  try {
    return CopyToThreadBuffer(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ThreadDetachHook(void* variables) {
  std::lock_guard guard(registryLock);
  registry.erase(static_cast<TThreadLocalVariables*>(variables));
}

void StartLibrary() {
  if (slotAllocated.load()) return;
  if (pthread_key_create(&ThreadVariablesSlot, ThreadDetachHook) == 0) slotAllocated.store(true);
}

void UnloadLibrary() {
  if (!slotAllocated.exchange(false)) return;
  void* own = pthread_getspecific(ThreadVariablesSlot);
  pthread_setspecific(ThreadVariablesSlot, nullptr);
  ThreadDetachHook(own);
  pthread_key_delete(ThreadVariablesSlot);
  // Threads that are still alive will not run the destructor of a deleted
  // slot; their states go here.
  std::lock_guard guard(registryLock);
  registry.clear();
}

std::size_t LiveThreadVariables() {
  std::lock_guard guard(registryLock);
  return registry.size();
}

}  // namespace tovrik
