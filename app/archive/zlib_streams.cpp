/*
 * Wraps one deflate stream: Write feeds input and empties the fixed output buffer to the target
 * each time it fills, and Finish flushes the rest, so Finish must follow the last Write.
 */
#include "app/archive/zlib_streams.h"

#include <utility>

namespace app {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

ZlibCompressor::ZlibCompressor(FileStream& target, std::function<void()> on_progress)
    : target_(target), on_progress_(std::move(on_progress)), buffer_(kBufferSize) {
  CheckZlib(deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
  zs_.next_out = buffer_.data();
  zs_.avail_out = static_cast<uInt>(buffer_.size());
}

ZlibCompressor::~ZlibCompressor() { deflateEnd(&zs_); }

void ZlibCompressor::WriteOutput(size_t count) {
  target_.WriteBuffer(buffer_.data(), count);
  zs_.next_out = buffer_.data();
  zs_.avail_out = static_cast<uInt>(buffer_.size());
}

void ZlibCompressor::Write(const void* data, size_t count) {
  zs_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  zs_.avail_in = static_cast<uInt>(count);
  // With Z_NO_FLUSH deflate may hold input back, so the loop ends once all of this call's input is
  // taken, not once its output is written.
  while (zs_.avail_in > 0) {
    CheckZlib(deflate(&zs_, Z_NO_FLUSH));
    if (zs_.avail_out == 0) {
      WriteOutput(buffer_.size());
      if (on_progress_) on_progress_();
    }
  }
}

void ZlibCompressor::Finish() {
  while (CheckZlib(deflate(&zs_, Z_FINISH)) != Z_STREAM_END) WriteOutput(buffer_.size() - zs_.avail_out);
  if (zs_.avail_out < buffer_.size()) WriteOutput(buffer_.size() - zs_.avail_out);
}

}  // namespace app
