#include "app/runs/restore_work_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/archive/compressed_backup.h"
#include "app/runs/server_access.h"
#include "platform/file_identity.h"
#include "platform/path_folder.h"

namespace app {

namespace {

// The mark of a restore's work file, between the decompressed backup's name
// and the random part.
constexpr const char* kRestoringMarker = ".restoring-";

// The pending file of the work, created after the leftovers of killed
// restores of the same backup are gone (they are as large as the backup).
platform::PendingFile CreateWorkFile(const std::string& FileName) {
  const std::string backup = DecompressedBackupName(FileName);
  const std::string stem = std::filesystem::path(backup).filename().string();
  platform::RemoveAbandonedPendingFiles(platform::FolderOf(backup), kRestoringMarker,
                                        [&stem](std::string_view candidate) { return candidate == stem; });
  return platform::PendingFile(backup, backup + kRestoringMarker + "XXXXXX", 0600);
}

}  // namespace

RestoreWorkFile::RestoreWorkFile(const std::string& FileName) : file_(CreateWorkFile(FileName)) {
  if (!file_.Valid())
    throw EStreamError("Cannot create file \"" + DecompressedBackupName(FileName) + kRestoringMarker + "XXXXXX\". " +
                       std::strerror(errno));
  access_problem_ = ShareWithServer(file_.File(), Name(), BackupFileMode(), 04);
}

void RestoreWorkFile::Decompress(FileStream& Source, std::unique_ptr<TStreamProgressAdapter> Adapter) {
  platform::FileDescriptor output(::fcntl(file_.File().Get(), F_DUPFD_CLOEXEC, 0));
  if (!output.Valid()) throw EStreamError("Cannot write file \"" + Name() + "\". " + std::strerror(errno));
  FileStream stream = FileStream::Over(Name(), std::move(output));
  DecompressBackupStream(Source, stream, std::move(Adapter));
}

bool RestoreWorkFile::AtItsName() const {
  return platform::WhatNameHolds(Name(), file_.File()) == platform::NameHolds::TheFile;
}

}  // namespace app
