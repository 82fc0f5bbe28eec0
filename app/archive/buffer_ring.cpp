/*
 * Implements the ring with two running counts under one mutex: a buffer's slot is its count modulo
 * the ring size, and every change wakes all waiters on the one condition.
 */
#include "app/archive/buffer_ring.h"

namespace app {

BufferRing::BufferRing(size_t buffers, size_t buffer_size) : buffers_(buffers) {
  for (RingBuffer& buffer : buffers_) buffer.bytes.resize(buffer_size);
}

RingBuffer* BufferRing::TakeEmpty() {
  std::unique_lock lock(mutex_);
  // Waits for a free slot: with 4 buffers, full_ 5 and emptied_ 2, three are out and the producer
  // gets slot 1.
  changed_.wait(lock, [this] { return error_ || cancelled_ || full_ - emptied_ < buffers_.size(); });
  // An error wins over a cancel when both are set.
  if (error_) std::rethrow_exception(error_);
  if (cancelled_) return nullptr;
  return &buffers_[full_ % buffers_.size()];
}

void BufferRing::PutFull() {
  {
    std::lock_guard lock(mutex_);
    ++full_;
  }
  changed_.notify_all();
}

void BufferRing::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

RingBuffer* BufferRing::TakeFull() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return error_ || cancelled_ || closed_ || full_ > emptied_; });
  if (error_) std::rethrow_exception(error_);
  // A closed flow still hands out the buffers left unread, and gives null only once they are
  // drained.
  if (cancelled_ || full_ == emptied_) return nullptr;
  return &buffers_[emptied_ % buffers_.size()];
}

void BufferRing::PutEmpty() {
  {
    std::lock_guard lock(mutex_);
    ++emptied_;
  }
  changed_.notify_all();
}

void BufferRing::Fail(std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    // Only the first error is kept; later ones are dropped.
    if (!error_) error_ = std::move(error);
  }
  changed_.notify_all();
}

void BufferRing::RaiseFailure() {
  std::lock_guard lock(mutex_);
  if (error_) std::rethrow_exception(error_);
}

void BufferRing::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

}  // namespace app
