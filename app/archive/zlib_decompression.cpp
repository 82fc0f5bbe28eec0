#include "app/archive/zlib_decompression.h"

#include <zlib.h>

#include <exception>
#include <thread>
#include <utility>

#include "app/archive/buffer_ring.h"
#include "app/archive/zlib_error.h"

namespace app {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kBuffersPerSide = 8;

// A thread beside the inflater that feeds or drains one ring. Its error
// fails the ring, so the inflater raises it. When the owner leaves, the ring
// is cancelled, which ends the thread's wait, and the thread is joined.
class RingThread {
 public:
  template <typename Work>
  RingThread(BufferRing& ring, Work work)
      : ring_(ring), thread_([this, work = std::move(work)]() mutable {
          try {
            work();
          } catch (...) {
            ring_.Fail(std::current_exception());
          }
        }) {}
  RingThread(const RingThread&) = delete;
  RingThread& operator=(const RingThread&) = delete;
  ~RingThread() { ring_.Cancel(); }

  void Join() { thread_.join(); }

 private:
  BufferRing& ring_;
  std::jthread thread_;
};

struct Inflater {
  Inflater() { CheckZlib(inflateInit(&zs)); }
  ~Inflater() { inflateEnd(&zs); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream zs{};
};

}  // namespace

void DecompressZlibStream(FileStream& source, FileStream& target, const std::function<void()>& onProgress) {
  Inflater inflater;
  z_stream& zs = inflater.zs;
  BufferRing input(kBuffersPerSide, kBlockSize);
  BufferRing output(kBuffersPerSide, kBlockSize);
  uint64_t consumed = source.Position();

  RingThread reader(input, [&source, &input, offset = consumed]() mutable {
    while (RingBuffer* block = input.TakeEmpty()) {
      block->size = source.ReadAt(offset, block->bytes.data(), block->bytes.size());
      offset += block->size;
      if (block->size > 0) input.PutFull();
      if (block->size < block->bytes.size()) break;
    }
    input.Close();
  });
  RingThread writer(output, [&target, &output] {
    while (RingBuffer* block = output.TakeFull()) {
      target.WriteBuffer(block->bytes.data(), block->size);
      output.PutEmpty();
    }
  });

  RingBuffer* out = output.TakeEmpty();
  zs.next_out = out->bytes.data();
  zs.avail_out = static_cast<uInt>(out->bytes.size());
  bool holdsInput = false;
  for (;;) {
    if (zs.avail_in == 0) {
      if (holdsInput) input.PutEmpty();
      RingBuffer* in = input.TakeFull();
      holdsInput = in != nullptr;
      if (!holdsInput) break;
      consumed += in->size;
      source.Seek(consumed);
      if (onProgress) onProgress();
      zs.next_in = in->bytes.data();
      zs.avail_in = static_cast<uInt>(in->size);
    }
    const int code = CheckZlib(inflate(&zs, Z_NO_FLUSH));
    if (code == Z_NEED_DICT) throw EZlibError(kPresetDictionaryError);
    if (zs.avail_out == 0) {
      out->size = out->bytes.size();
      output.PutFull();
      out = output.TakeEmpty();
      zs.next_out = out->bytes.data();
      zs.avail_out = static_cast<uInt>(out->bytes.size());
    }
    if (code == Z_STREAM_END) break;
  }
  out->size = out->bytes.size() - zs.avail_out;
  if (out->size > 0) output.PutFull();
  output.Close();
  writer.Join();
  output.RaiseFailure();
}

}  // namespace app
