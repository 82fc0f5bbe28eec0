#pragma once
// The work file of a restore from a compressed backup (".fbkz") or backup
// archive (".zlib"): the decompressed backup, placed next to the compressed
// one under a name that no file had before, so a restore never overwrites a
// file it did not make.
#include <memory>
#include <string>

#include "app/archive/stream_progress_adapter.h"

namespace app {

// Decompresses the compressed backup FileName into a new file next to it and
// leaves that file's name in WorkFile: DecompressedBackupName(FileName) when
// no file has that name, else the same with "~1", "~2", ... before its
// extension. WorkFile is set the moment the new file exists, so a failure
// after that leaves the partial file's name there; a failure before (source
// missing, folder not writable) leaves WorkFile unchanged. Progress goes to
// the adapter, as in DecompressBackupFile, whose errors it raises.
void DecompressToNewFile(const std::string& FileName, std::string& WorkFile,
                         std::unique_ptr<TStreamProgressAdapter> Adapter);

}  // namespace app
