/*
 * Builds the backup's service start block from the database name, the option bits, the verbose
 * flag, the blocking factor and the backup file lines, in that order.
 */
#include "dbclient/backup_service.h"

#include "dbclient/vd_errors.h"

namespace dbclient {

namespace {

constexpr int kStartParametersMissing = 69;

// Each option's enumerator index is its bit position, so {MetadataOnly, NonTransportable} gives 4
// | 32 = 36 and an empty set gives 0.
int32_t OptionBits(TBackupOptions options) {
  static constexpr TBackupOption kOptions[] = {
      TBackupOption::IgnoreChecksums,     TBackupOption::IgnoreLimbo,
      TBackupOption::MetadataOnly,        TBackupOption::NoGarbageCollection,
      TBackupOption::OldMetadataDesc,     TBackupOption::NonTransportable,
      TBackupOption::ConvertExtTables,
  };
  int32_t bits = 0;
  for (TBackupOption option : kOptions)
    if (options.Contains(option)) bits |= 1 << static_cast<int>(option);
  return bits;
}

}  // namespace

void TVdBackupService::BuildStartBlock() {
  if (database_name_.empty()) RaiseClientError(kStartParametersMissing);
  SetQueryAction(isc_action_svc_backup);
  StartBlock(isc_action_svc_backup);
  AddStartString(database_name_, isc_spb_dbname);
  AddStartInteger(OptionBits(options_), isc_spb_options);
  if (Verbose()) AddStartFlag(isc_spb_verbose);
  // A factor of zero or below adds no factor entry.
  if (blocking_factor_ > 0) AddStartInteger(blocking_factor_, isc_spb_bkp_factor);
  AddFileLines(backup_file_, isc_spb_bkp_file, isc_spb_bkp_length);
}

}  // namespace dbclient
