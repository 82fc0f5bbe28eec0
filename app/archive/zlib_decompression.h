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
// kPresetDictionaryError); decompression ends at the stream's end and bytes
// after it are ignored. A source that ends before the stream's end marker and
// whole checksum raises "Compressed backup "<source>" is incomplete: it ends
// before its end marker", a checksum that does not match raises "Compressed
// backup "<source>" is damaged: its checksum does not match its data", once
// what was read has been inflated and written. A source that does not begin
// as a zlib stream raises "Compressed backup "<source>" is damaged: it does
// not begin as a zlib stream does", and deflate data that cannot be inflated
// "Compressed backup "<source>" is damaged: its compressed data is invalid
// (<zlib's reason>)". on_progress (may be empty)
// is called on the calling thread each time inflating moves on to the next
// block of the source, with the source's position at that block's end.
// Raises the errors of FileStream and EZlibError; no thread is left running
// when it returns or raises. The caller closes target.
void DecompressZlibStream(FileStream& source, FileStream& target, const std::function<void()>& on_progress);

}  // namespace app
