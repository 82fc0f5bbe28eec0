/*
 * Builds the restore service's start block from the component's settings. The action comes first,
 * then the option bits, then only the optional items that are set, then the backup file list and
 * the database file list, each with its own item codes.
 */
#include "dbclient/restore_service.h"

#include <utility>

namespace dbclient {

namespace {

int32_t OptionBits(TRestoreOptions options) {
  static constexpr std::pair<TRestoreOption, int32_t> kBits[] = {
      {TRestoreOption::DeactivateIndexes, 0x0100}, {TRestoreOption::NoShadow, 0x0200},
      {TRestoreOption::NoValidityCheck, 0x0400},   {TRestoreOption::OneRelationAtATime, 0x0800},
      {TRestoreOption::Replace, 0x1000},           {TRestoreOption::CreateNewDB, 0x2000},
      {TRestoreOption::UseAllSpace, 0x4000},       {TRestoreOption::ValidationCheck, 0x8000},
      {TRestoreOption::OnlyMetadata, 0x0004},
  };
  // ORs the bits of the chosen options: the default {CreateNewDB} gives 0x2000, and {Replace,
  // DeactivateIndexes} gives 0x1100.
  int32_t bits = 0;
  for (auto [option, bit] : kBits)
    if (options.Contains(option)) bits |= bit;
  return bits;
}

}  // namespace

void TVdRestoreService::BuildStartBlock() {
  SetQueryAction(isc_action_svc_restore);
  StartBlock(isc_action_svc_restore);
  AddStartInteger(OptionBits(options_), isc_spb_options);
  if (Verbose()) AddStartFlag(isc_spb_verbose);
  // A zero or negative page size or buffer count is left out of the block.
  if (page_size_ > 0) AddStartInteger(page_size_, isc_spb_res_page_size);
  if (page_buffers_ > 0) AddStartInteger(page_buffers_, isc_spb_res_buffers);
  AddFileLines(backup_file_, isc_spb_bkp_file, isc_spb_bkp_length);
  AddFileLines(database_name_, isc_spb_dbname, isc_spb_res_length);
}

}  // namespace dbclient
