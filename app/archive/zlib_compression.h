#pragma once
// Compressing a file into one zlib stream at zlib's default level, on as many
// threads as it is given.
#include <functional>

#include "app/archive/file_stream.h"

namespace app {

// Compresses source, from its position to its end, into target. With one
// thread, or a source smaller than two blocks of the block compressor, it is
// one zlib stream on the calling thread: byte for byte what any zlib at the
// default level writes. Otherwise the block compressor with one worker per
// thread writes it. threads 0 means one per usable processor. on_progress (may
// be empty) is called on the calling thread after each full 64 KiB of output
// written. Raises the errors of FileStream and EZlibError; no thread is left
// running when it returns or raises.
void CompressZlibStream(FileStream& source, FileStream& target, const std::function<void()>& on_progress,
                        unsigned threads = 0);

}  // namespace app
