#pragma once
// Inflating a zlib stream from one file into another with reading, inflating
// and writing overlapped: a reader thread reads the source ahead in 64 KiB
// blocks and a writer thread writes the output and computes its checksum,
// while the calling thread checks the header and inflates between them, so
// the wall time approaches that of inflating alone. Memory stays bounded by a
// few blocks on each side.
#include <functional>

#include "app/archive/file_stream.h"

namespace app {

// Inflates the zlib stream in source, from its position on, into target. Any
// zlib stream without a preset dictionary is accepted (one with raises
// kPresetDictionaryError); decompression ends at the stream's end, bytes
// after it are ignored, and a source that ends first gives the output
// inflated so far without an error (also when only the checksum is cut off;
// a whole checksum must match, else "Data error"). on_progress (may be empty)
// is called on the calling thread each time inflating moves on to the next
// block of the source, with the source's position at that block's end.
// Raises the errors of FileStream and EZlibError; no thread is left running
// when it returns or raises. The caller closes target.
void DecompressZlibStream(FileStream& source, FileStream& target, const std::function<void()>& on_progress);

}  // namespace app
