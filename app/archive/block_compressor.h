#pragma once
// Compression on every core into one standard zlib stream. The source is cut
// into blocks of kCompressionBlockSize bytes that worker threads and the
// calling thread deflate side by side, each block primed with the 32 KiB before it as its
// dictionary and ended on a byte boundary (a sync flush; the last block ends
// the deflate data), so that the blocks join into one deflate stream. The
// calling thread also reads the blocks and writes the zlib header (0x78
// 0x9C), the blocks' output in their order and the Adler-32 of the whole
// source, combined from the blocks' checksums; it deflates queued blocks
// whenever the next one to write is not done yet. Any zlib inflater reads the
// result. Memory stays bounded: four blocks per thread are in flight at most,
// whatever the source's size.
#include <cstddef>
#include <functional>

#include "app/archive/file_stream.h"

namespace app {

inline constexpr size_t kCompressionBlockSize = 128 * 1024;

// Compresses source, from its position to its end, into target on `threads`
// threads (at least 2: the calling thread and workers beside it) at zlib's
// default level. The output goes
// out through a 64 KiB buffer; on_progress (may be empty) is called on the
// calling thread after each full buffer written, with the source's position
// at the end of the last block whose output was complete by then. Raises the
// errors of FileStream and EZlibError (a worker's error reaches the calling
// thread); no thread is left running when it returns or raises.
void CompressInBlocks(FileStream& source, FileStream& target, const std::function<void()>& on_progress,
                      unsigned threads);

}  // namespace app
