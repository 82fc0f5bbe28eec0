#include "app/runs/restore_work_file.h"

#include <stdexcept>

#include "app/archive/compressed_backup.h"
#include "app/archive/file_stream.h"
#include "app/common/fresh_file.h"

namespace app {

void DecompressToNewFile(const std::string& FileName, std::string& WorkFile,
                         std::unique_ptr<TStreamProgressAdapter> Adapter) {
  if (!IsCompressedBackupName(FileName)) throw std::runtime_error("Invalid compressed source file!");
  FileStream source = FileStream::OpenRead(FileName);
  WorkFile = CreateFreshFile(DecompressedBackupName(FileName), 0666).name;
  DecompressBackupStream(source, WorkFile, std::move(Adapter));
}

}  // namespace app
