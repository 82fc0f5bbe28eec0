#include "app/runs/restore_work_file.h"

#include <stdexcept>

#include "app/archive/compressed_backup.h"
#include "app/archive/file_stream.h"
#include "app/common/fresh_file.h"
#include "app/runs/server_access.h"

namespace app {

void DecompressToNewFile(const std::string& FileName, std::string& WorkFile,
                         std::unique_ptr<TStreamProgressAdapter> Adapter) {
  if (!IsCompressedBackupName(FileName)) throw std::runtime_error("Invalid compressed source file!");
  FileStream source = FileStream::OpenRead(FileName);
  // Private from its first moment; the server's account reads it to restore.
  FreshFile work = CreateFreshFile(DecompressedBackupName(FileName), 0600);
  ShareWithServer(work.file, work.name, BackupFileMode(), 04);
  WorkFile = work.name;
  DecompressBackupStream(source, WorkFile, std::move(Adapter));
}

}  // namespace app
