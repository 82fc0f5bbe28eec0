#include "app/archive/block_compressor.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/archive/zlib_error.h"

namespace app {

namespace {

constexpr size_t kDictionarySize = 32 * 1024;
constexpr size_t kOutputBufferSize = 64 * 1024;
constexpr size_t kBlocksPerThread = 4;
constexpr size_t kFlushMarkerRoom = 16;
constexpr unsigned char kZlibHeader[] = {0x78, 0x9C};

// One block on its way through a deflating thread. The calling thread fills
// the input (the dictionary, then the block's own bytes) before it submits the
// block; the deflating thread fills the output, the checksum and the error,
// and marks it done.
struct Block {
  std::vector<unsigned char> input = std::vector<unsigned char>(kDictionarySize + kCompressionBlockSize);
  size_t dictionary = 0;
  size_t length = 0;
  bool last = false;
  std::vector<unsigned char> output;
  size_t output_size = 0;
  uLong check = 0;
  std::exception_ptr error;
  bool done = false;  // guarded by the pool's mutex
};

// A raw deflate stream at the default level, 32 KiB window, memory level 8
// and the default strategy, reset for every block of one thread.
class BlockDeflater {
 public:
  BlockDeflater() = default;
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;
  ~BlockDeflater() {
    if (ready_) deflateEnd(&zs_);
  }

  void Deflate(Block& block) {
    if (ready_) {
      CheckZlib(deflateReset(&zs_));
    } else {
      CheckZlib(deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
      ready_ = true;
    }
    if (block.dictionary > 0)
      CheckZlib(deflateSetDictionary(&zs_, block.input.data(), static_cast<uInt>(block.dictionary)));
    unsigned char* data = block.input.data() + block.dictionary;
    block.check = adler32(adler32(0L, Z_NULL, 0), data, static_cast<uInt>(block.length));
    zs_.next_in = data;
    zs_.avail_in = static_cast<uInt>(block.length);

    // Room for the worst case and the sync flush's marker, so that one call
    // does it; more room should zlib ask for it all the same.
    const size_t bound = deflateBound(&zs_, static_cast<uLong>(block.length)) + kFlushMarkerRoom;
    if (block.output.size() < bound) block.output.resize(bound);
    const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    block.output_size = 0;
    for (;;) {
      if (block.output_size == block.output.size()) block.output.resize(2 * block.output.size());
      zs_.next_out = block.output.data() + block.output_size;
      zs_.avail_out = static_cast<uInt>(block.output.size() - block.output_size);
      const int code = deflate(&zs_, flush);
      // A sync flush that had filled the room exactly has nothing left to add.
      if (code == Z_BUF_ERROR && !block.last) break;
      CheckZlib(code);
      block.output_size = block.output.size() - zs_.avail_out;
      if (block.last ? code == Z_STREAM_END : zs_.avail_out != 0) break;
    }
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

// Deflates the block on this thread and marks it done; an error goes with
// the block to the thread that writes it.
void DeflateBlock(BlockDeflater& deflater, Block& block, std::mutex& mutex, std::condition_variable& finished) {
  try {
    deflater.Deflate(block);
  } catch (...) {
    block.error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex);
    block.done = true;
  }
  finished.notify_one();
}

// The worker threads and the queue of blocks waiting for them. The thread
// that writes the blocks deflates queued blocks too while it waits, so it
// never sleeps while there is work and the workers are one fewer than the
// threads. Destroying the pool stops every worker once it has finished its
// current block and joins it.
class DeflatePool {
 public:
  explicit DeflatePool(unsigned workers) {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
  }

  void Submit(Block& block) {
    {
      std::lock_guard lock(mutex_);
      block.done = false;
      queue_.push_back(&block);
    }
    queued_.notify_one();
  }

  // Deflates queued blocks on the calling thread until the block is done, or
  // waits for it when none is queued; raises the block's error.
  void Await(Block& block, BlockDeflater& deflater) {
    std::unique_lock lock(mutex_);
    while (!block.done && !queue_.empty()) {
      Block* other = queue_.front();
      queue_.pop_front();
      lock.unlock();
      DeflateBlock(deflater, *other, mutex_, finished_);
      lock.lock();
    }
    finished_.wait(lock, [&block] { return block.done; });
    if (block.error) std::rethrow_exception(block.error);
  }

 private:
  void Work(std::stop_token stop) {
    BlockDeflater deflater;
    for (;;) {
      Block* block = nullptr;
      {
        std::unique_lock lock(mutex_);
        if (!queued_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) return;
        block = queue_.front();
        queue_.pop_front();
      }
      DeflateBlock(deflater, *block, mutex_, finished_);
    }
  }

  std::mutex mutex_;
  std::condition_variable_any queued_;
  std::condition_variable finished_;
  std::deque<Block*> queue_;
  std::vector<std::jthread> workers_;  // last member: stopped and joined first
};

// The target behind a 64 KiB buffer, written each time the buffer is full.
class BufferedTarget {
 public:
  BufferedTarget(FileStream& target, const std::function<void()>& on_progress)
      : target_(target), on_progress_(on_progress), buffer_(kOutputBufferSize) {}

  void Put(const unsigned char* data, size_t count) {
    while (count > 0) {
      const size_t part = std::min(count, buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, data, part);
      used_ += part;
      data += part;
      count -= part;
      if (used_ == buffer_.size()) {
        Flush();
        if (on_progress_) on_progress_();
      }
    }
  }

  void Flush() {
    target_.WriteBuffer(buffer_.data(), used_);
    used_ = 0;
  }

 private:
  FileStream& target_;
  const std::function<void()>& on_progress_;
  std::vector<unsigned char> buffer_;
  size_t used_ = 0;
};

// Reads the block that starts at offset, after the last 32 KiB of the block
// before it (none for the first block).
void FillBlock(Block& block, const Block* previous, const FileStream& source, uint64_t offset) {
  block.dictionary = 0;
  if (previous) {
    const size_t before = previous->dictionary + previous->length;
    block.dictionary = std::min(kDictionarySize, before);
    std::memcpy(block.input.data(), previous->input.data() + before - block.dictionary, block.dictionary);
  }
  block.length = source.ReadAt(offset, block.input.data() + block.dictionary, kCompressionBlockSize);
  block.last = block.length < kCompressionBlockSize;
  block.error = nullptr;
}

}  // namespace

void CompressInBlocks(FileStream& source, FileStream& target, const std::function<void()>& on_progress,
                      unsigned threads) {
  threads = std::max(threads, 2u);
  std::vector<Block> blocks(threads * kBlocksPerThread);
  BlockDeflater deflater;
  DeflatePool pool(threads - 1);
  BufferedTarget output(target, on_progress);
  output.Put(kZlibHeader, sizeof kZlibHeader);

  uint64_t read_offset = source.Position();
  uint64_t written_offset = read_offset;
  uLong check = adler32(0L, Z_NULL, 0);
  size_t read = 0;
  size_t written = 0;
  bool all_read = false;
  while (!all_read || written < read) {
    while (!all_read && read - written < blocks.size()) {
      Block& block = blocks[read % blocks.size()];
      FillBlock(block, read > 0 ? &blocks[(read - 1) % blocks.size()] : nullptr, source, read_offset);
      read_offset += block.length;
      all_read = block.last;
      ++read;
      pool.Submit(block);
    }
    Block& block = blocks[written % blocks.size()];
    pool.Await(block, deflater);
    output.Put(block.output.data(), block.output_size);
    check = adler32_combine(check, block.check, static_cast<z_off_t>(block.length));
    written_offset += block.length;
    source.Seek(written_offset);
    ++written;
  }
  const unsigned char trailer[] = {static_cast<unsigned char>(check >> 24), static_cast<unsigned char>(check >> 16),
                                   static_cast<unsigned char>(check >> 8), static_cast<unsigned char>(check)};
  output.Put(trailer, sizeof trailer);
  output.Flush();
}

}  // namespace app
