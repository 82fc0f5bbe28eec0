#pragma once
// Archive: compressed backups (".fbkz" and the older ".zlib") and the file and
// zlib streams they are made of, with their progress reports. Stands on common
// only; the runs compress and decompress through it.
//
// Compressed backups: a ".fbkz" file (or an older ".zlib" archive) is exactly
// one zlib stream holding the backup file byte for byte, nothing before or
// after it. Compression uses every usable processor (see zlib_compression.h);
// decompression overlaps reading, inflating and writing. Both keep memory
// bounded by a few buffers per thread whatever the backup's size, report
// progress through the adapter they are given (which they free when they
// finish; a null adapter reports nothing) from the calling thread, leave the
// source unchanged, and raise the errors of FileStream and EZlibError.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/archive/file_stream.h"
#include "app/archive/stream_progress_adapter.h"

namespace app {

// Compresses FileName into FileName with its extension replaced by ".fbkz"
// (appended when the name has none) and leaves that name in FileName. The
// compressed file is written under a temporary name beside it ("X.compressing-"
// and six random characters), flushed to disk and renamed to the ".fbkz" name
// only when it is complete: a failed or killed compression leaves no ".fbkz"
// file, and a failed one removes its partial file. An existing file of the
// ".fbkz" name is never replaced: "Cannot create file "<name>". File exists".
// When the source cannot be opened FileName is unchanged; from then on it
// holds the new name, also when a later step fails.
void CompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter);
// The same, calling Checkpoint on the calling thread after each 64 KiB of
// output: an error it raises ends the compression as any failure does.
void CompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter,
                        const std::function<void()>& Checkpoint);

// Removes from Folder the temporary files of compressions that were killed
// midway (their writer holds no lock on them any more) that belong to this
// process's user and whose compressed file's stem (the name before ".fbkz")
// IsOurs accepts; never the file of a compression under way, in this process
// or another, nor another user's file, nor any other file.
void RemoveAbandonedCompressions(const std::string& Folder, const std::function<bool(std::string_view)>& IsOurs);

// Decompresses a ".fbkz" file into the same name with ".fbk", or a ".zlib"
// file into its name without ".zlib" (extensions matched without regard to
// case), replacing any file of that name, and leaves the output's name in
// FileName; a failed decompression leaves its partial output behind. Any other extension raises "Invalid compressed source file!"
// before anything is opened. A stream cut short or failing its checksum
// raises an error naming the file (see zlib_decompression.h); bytes after
// the stream's end are ignored.
void DecompressBackupFile(std::string& FileName, std::unique_ptr<TStreamProgressAdapter> Adapter);

// Decompresses the compressed backup open in Source into the file Target,
// replacing any file of that name; the work of DecompressBackupFile once its
// source is open and its output named.
void DecompressBackupStream(FileStream& Source, const std::string& Target,
                            std::unique_ptr<TStreamProgressAdapter> Adapter);
// The same into Output, a stream over a file its caller holds open, which
// it closes at the end.
void DecompressBackupStream(FileStream& Source, FileStream& Output, std::unique_ptr<TStreamProgressAdapter> Adapter);

// True when the name's extension is ".fbkz" or ".zlib", in any case.
bool IsCompressedBackupName(const std::string& FileName);

// The backup's own name inside a compressed file's name: X.fbkz gives X.fbk,
// X.gbk.zlib gives X.gbk, X.zlib gives X.
std::string DecompressedBackupName(const std::string& FileName);

}  // namespace app
