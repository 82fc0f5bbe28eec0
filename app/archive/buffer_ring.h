#pragma once
// A fixed ring of byte buffers that carries data in order from one producer
// thread to one consumer thread, so that reading, inflating and writing
// overlap with bounded memory. The producer takes an empty buffer, fills it
// and puts it full; the consumer takes full buffers in the same order and
// puts them back empty; each side holds at most one buffer at a time. The
// producer closes the flow once everything is put. A side that fails hands
// its error over with Fail: the other side's next wait raises it, and so does
// RaiseFailure. Cancel ends both sides' waits without an error (an owner
// leaving early).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace app {

struct RingBuffer {
  std::vector<unsigned char> bytes;  // capacity: the ring's buffer size
  size_t size = 0;                   // bytes in use
};

class BufferRing {
 public:
  BufferRing(size_t buffers, size_t buffer_size);
  BufferRing(const BufferRing&) = delete;
  BufferRing& operator=(const BufferRing&) = delete;

  // Producer: the next empty buffer, once the consumer has put one back;
  // null when the flow was cancelled; raises an error the consumer failed with.
  RingBuffer* TakeEmpty();
  // Producer: hands the buffer taken last to the consumer.
  void PutFull();
  // Producer: nothing more comes after the buffers already put.
  void Close();

  // Consumer: the next full buffer; null once the flow was closed and every
  // buffer was taken, or when it was cancelled; raises an error the producer
  // failed with.
  RingBuffer* TakeFull();
  // Consumer: gives the buffer taken last back to the producer.
  void PutEmpty();

  // Either side: ends the flow with the error the other side will raise.
  void Fail(std::exception_ptr error);
  // Raises the error a side failed with, if any.
  void RaiseFailure();
  // Ends both sides' waits; they return null.
  void Cancel();

 private:
  std::vector<RingBuffer> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t full_ = 0;     // buffers put full so far
  uint64_t emptied_ = 0;  // buffers put back empty so far
  bool closed_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
};

}  // namespace app
