#pragma once
// TVdRestoreService: restores the files of BackupFile into the database
// files of DatabaseName ("file" or "file=length in pages"), as the server
// sees them. Options start as {CreateNewDB} (the restore fails when the
// database exists), PageSize as 4096.
//
// Use: as TVdBackupService, with PageSize, Verbose and Options as needed.
#include <cstdint>

#include "dbclient/backup_restore_service.h"
#include "platform/enum_set.h"
#include "runtime/string_list.h"

namespace dbclient {

enum class TRestoreOption {
  DeactivateIndexes,
  NoShadow,
  NoValidityCheck,
  OneRelationAtATime,
  Replace,
  CreateNewDB,
  UseAllSpace,
  ValidationCheck,
  OnlyMetadata,
};
using TRestoreOptions = platform::EnumSet<TRestoreOption>;

class TVdRestoreService : public TVdBackupRestoreService {
 public:
  using TVdBackupRestoreService::TVdBackupRestoreService;

  runtime::TStringList& DatabaseName() { return database_name_; }
  const runtime::TStringList& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const runtime::TStringList& files) { database_name_.Assign(files); }

  runtime::TStringList& BackupFile() { return backup_file_; }
  const runtime::TStringList& BackupFile() const { return backup_file_; }
  void SetBackupFile(const runtime::TStringList& files) { backup_file_.Assign(files); }

  int PageSize() const { return page_size_; }
  void SetPageSize(int page_size) { page_size_ = page_size; }

  int PageBuffers() const { return page_buffers_; }
  void SetPageBuffers(int page_buffers) { page_buffers_ = page_buffers; }

  TRestoreOptions Options() const { return options_; }
  void SetOptions(TRestoreOptions options) { options_ = options; }

 protected:
  void BuildStartBlock() override;

 private:
  runtime::TStringList database_name_;
  runtime::TStringList backup_file_;
  int page_size_ = 4096;
  int page_buffers_ = 0;
  TRestoreOptions options_{TRestoreOption::CreateNewDB};
};

}  // namespace dbclient
