#pragma once
// Per-thread result buffers. The server copies a text result right after the
// call, so each server thread gets one buffer of its own that stays valid
// until the same thread asks for its next text result or ends. Buffers are
// sized in steps of 4096 bytes and released at thread end through the
// thread-local slot's destructor; the library's unload releases the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tovrik {

inline constexpr std::uint32_t kBufferStep = 4096;
inline constexpr const char* kStartFailureText = "ZADUZIREVE: Error instantiating TLS";

struct FreeWithStdFree {
  void operator()(char* p) const { std::free(p); }
};

// The state of one thread.
struct TThreadLocalVariables {
  TThreadLocalVariables();  // a 4096-byte buffer

  std::unique_ptr<char, FreeWithStdFree> ResultBuffer;  // last text result, NUL-terminated
  std::uint32_t ResultBufferSize;  // a multiple of 4096, at least 4096
};

// The calling thread's state, created on first use; null only when the
// library could not allocate its thread-local slot at start.
TThreadLocalVariables* CurrentThreadVariables();

// Copies Len bytes of Source (Len 0: its length plus the NUL) into Dest, by
// default into the calling thread's result buffer, which first grows to the
// next multiple of 4096 when too small and shrinks when more than 4096 bytes
// too large. A null Source or a Len of 1 stores a single NUL. Returns Dest.
// Throws std::bad_alloc when the buffer cannot be resized or the size does not
// fit a 32-bit buffer size; needs the slot when Dest is null.
char* CopyToThreadBuffer(const char* source, char* dest = nullptr, std::uint32_t len = 0);

// What a text function hands back to the server: the text copied into the
// thread's buffer; the start-failure text when the library has no slot; null
// (SQL NULL) when memory runs out. Never throws.
const char* ReturnThreadText(const char* text) noexcept;

// The slot's destructor: frees the state of a thread that ends.
void ThreadDetachHook(void* variables);

// Library start and unload; they run when the library is loaded and unloaded.
// A failed start leaves the library without a slot (see ReturnThreadText).
void StartLibrary();
void UnloadLibrary();

// How many thread states are alive, for checking that ended threads free theirs.
std::size_t LiveThreadVariables();

}  // namespace tovrik
