#pragma once
// TVdBackupService: backs up DatabaseName (the database as the server sees
// it) into the files of BackupFile ("file" or "file=length in bytes").
//
// Use: set ServerName, Protocol, LoginPrompt false, Params ("user_name=...",
// "password=..."), LibraryName, DatabaseName, BackupFile; SetActive(true);
// ServiceStart(); then ReadOutputLine() until EndOfOutput(). A backup without
// a DatabaseName fails at the start with client error 69.
#include <cstdint>
#include <string>

#include "dbclient/backup_restore_service.h"
#include "platform/enum_set.h"
#include "runtime/string_list.h"

namespace dbclient {

enum class TBackupOption {
  IgnoreChecksums,
  IgnoreLimbo,
  MetadataOnly,
  NoGarbageCollection,
  OldMetadataDesc,
  NonTransportable,
  ConvertExtTables,
};
using TBackupOptions = platform::EnumSet<TBackupOption>;

class TVdBackupService : public TVdBackupRestoreService {
 public:
  using TVdBackupRestoreService::TVdBackupRestoreService;

  runtime::TStringList& BackupFile() { return backup_file_; }
  const runtime::TStringList& BackupFile() const { return backup_file_; }
  void SetBackupFile(const runtime::TStringList& files) { backup_file_.Assign(files); }

  int BlockingFactor() const { return blocking_factor_; }
  void SetBlockingFactor(int blocking_factor) { blocking_factor_ = blocking_factor; }

  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& database_name) { database_name_ = database_name; }

  TBackupOptions Options() const { return options_; }
  void SetOptions(TBackupOptions options) { options_ = options; }

 protected:
  void BuildStartBlock() override;

 private:
  runtime::TStringList backup_file_;
  int blocking_factor_ = 0;
  std::string database_name_;
  TBackupOptions options_;
};

}  // namespace dbclient
