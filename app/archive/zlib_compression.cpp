/*
 * Chooses between the multithreaded block compressor and a single zlib stream fed by 65535-byte
 * reads.
 */
#include "app/archive/zlib_compression.h"

#include <vector>

#include "app/archive/block_compressor.h"
#include "app/archive/zlib_streams.h"
#include "platform/processor_count.h"

namespace app {

namespace {

constexpr size_t kCopyBufferSize = 65535;

}  // namespace

void CompressZlibStream(FileStream& source, FileStream& target, const std::function<void()>& on_progress,
                        unsigned threads) {
  // Zero threads means every usable processor.
  if (threads == 0) threads = platform::UsableProcessorCount();
  const uint64_t size = source.Size();
  // A position past the size counts as nothing left.
  const uint64_t remaining = size > source.Position() ? size - source.Position() : 0;
  // Blocks are used only with at least two threads and at least 256 KiB still to read, which is
  // two blocks of 128 KiB.
  if (threads > 1 && remaining >= 2 * kCompressionBlockSize) {
    CompressInBlocks(source, target, on_progress, threads);
    return;
  }
  ZlibCompressor compressor(target, on_progress);
  std::vector<char> buffer(kCopyBufferSize);
  while (const size_t got = source.Read(buffer.data(), buffer.size())) compressor.Write(buffer.data(), got);
  compressor.Finish();
}

}  // namespace app
