/*
 * Implements the database component. It lists itself in DatabaseList, binds its client library on
 * first use, attaches with a block built from DBParams, and reads back the ODS version and the
 * connection's character set to answer the character-set questions. Every client call goes through
 * CheckDatabaseCall. A close either rolls back the started transactions or refuses to run while
 * one is started, and only then detaches. Destruction leaves DatabaseList first, then closes and
 * unlinks every transaction.
 */
#include "sqllayer/database/sql_database.h"

#include <string_view>

#include "dbclient/client_library.h"
#include "dbclient/dpb_parameter_names.h"
#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "dbclient/status_vector.h"
#include "dbclient/text/text_search.h"
#include "dbclient/signal_worker.h"
#include "platform/fpu_control.h"
#include "sqllayer/database/character_set_name.h"
#include "sqllayer/database/database_list.h"
#include "sqllayer/database/database_parameter_block.h"
#include "sqllayer/database/sql_transaction.h"

namespace sqllayer {

namespace {

constexpr std::size_t kPrefixLength = 8;  // "isc_dpb_"

// Whether the first occurrence of `name` in `line` (ASCII case ignored) stands
// at its start or after an eight-character prefix, followed by "=" or the
// line's end (so "password" does not find "password_enc=").
bool NamesParameter(std::string_view line, std::string_view name) {
  // Positions are 1-based here: 1 is the line's start and 9 is just after an eight-character
  // prefix.
  const int position = dbclient::PosIgnoringCase(name, line);
  if (position != 1 && position != static_cast<int>(kPrefixLength) + 1) return false;
  const std::size_t end = static_cast<std::size_t>(position) - 1 + name.size();
  // Example: "lc_ctype" in "isc_dpb_lc_ctype=UTF8" stands at 9 and ends at index 16, which holds
  // "=", so the line matches.
  return end == line.size() || line[end] == '=';
}

}  // namespace

TVdSqlDatabase::TVdSqlDatabase(runtime::TComponent* owner)
    : runtime::TComponent(owner), connect_params_(this) {
  // After the exit release DatabaseList is empty, so a database made later is not listed.
  if (DatabaseList) DatabaseList->Add(this);
}

TVdSqlDatabase::~TVdSqlDatabase() {
  // Leaving the list under its lock first means neither the exit close nor ForEach can reach this
  // database while it is torn down.
  if (DatabaseList) DatabaseList->Remove(this);
  CloseDatabase(false, false);
  // A copy is walked because RemoveDatabase erases this transaction from transactions_ during the
  // loop.
  for (TVdSqlTransaction* transaction : std::vector<TVdSqlTransaction*>(transactions_)) {
    transaction->RemoveDatabase(*this);
  }
}

void TVdSqlDatabase::LoadOwnClientLibrary() {
  if (library_loaded_) return;
  client_library_ = std::make_shared<dbclient::TClientLibrary>(library_name_);
  library_loaded_ = client_library_ != nullptr;
}

dbclient::IClientLibrary& TVdSqlDatabase::GetClientLibrary() {
  LoadOwnClientLibrary();
  return *client_library_;
}

ISC_STATUS TVdSqlDatabase::CheckDatabaseCall(ISC_STATUS status, bool raise) {
  platform::RestoreDefaultFpuControl();
  activity_flag_ = false;
  if (worker_holder_ != nullptr && worker_holder_->Enabled()) dbclient::SignalWorkerThread(*worker_holder_);
  // The error is read from the calling thread's status vector through this database's own library
  // binding.
  if (raise && status > 0) dbclient::RaiseStatusError(GetClientLibrary(), this);
  return status;
}

void TVdSqlDatabase::Open() {
  if (IsAttached()) dbclient::RaiseClientError(13);
  if (database_name_.empty()) dbclient::RaiseClientError(14);
  const std::string block = BuildDatabaseParameterBlock(db_params_);
  dbclient::IClientLibrary& library = GetClientLibrary();
  // The length is passed as a short; BuildDatabaseParameterBlock has already kept the block at
  // 32767 bytes or fewer.
  CheckDatabaseCall(library.isc_attach_database(dbclient::CurrentStatusVector(), 0, database_name_.c_str(),
                                                &db_handle_, static_cast<short>(block.size()),
                                                block.data()),
                    true);
  // Arming comes after a successful attach, once this database's client library is loaded, so the
  // exit close registered now runs before that library is finalized.
  ArmExitClose();
  try {
    ReadAttachmentFlags();
  } catch (...) {
    CloseDatabase(false, false);
    throw;
  }
}

void TVdSqlDatabase::ReadAttachmentFlags() {
  const char items[] = {isc_info_ods_version, static_cast<char>(frb_info_att_charset), isc_info_end};
  char answer[64] = {};
  dbclient::IClientLibrary& library = GetClientLibrary();
  CheckDatabaseCall(library.isc_database_info(dbclient::CurrentStatusVector(), &db_handle_, sizeof items,
                                              items, sizeof answer, answer),
                    true);
  int ods_major = 0;
  int char_set_id = -1;
  // Each answer item is a code byte, a two-byte little-endian length and that many value bytes.
  // The loop stops at the end marker, at truncation, or at an item that would run past the buffer.
  for (std::size_t at = 0; at + 3 <= sizeof answer;) {
    const char item = answer[at];
    if (item == isc_info_end || item == isc_info_truncated) break;
    // Example: the bytes ods_version, 1, 0, 11 give length 1 and value 11, so has_char_set4_
    // becomes true and at advances by 4.
    const auto length = static_cast<short>(library.isc_vax_integer(answer + at + 1, 2));
    if (length < 0 || at + 3 + static_cast<std::size_t>(length) > sizeof answer) break;
    const auto value = static_cast<int>(library.isc_vax_integer(answer + at + 3, length));
    if (item == isc_info_ods_version) ods_major = value;
    if (item == static_cast<char>(frb_info_att_charset)) char_set_id = value;
    at += 3 + static_cast<std::size_t>(length);
  }
  has_char_set4_ = ods_major >= 11;
  has_char_sets8_59_64_ = false;
  // When the server reported no character set, char_set_id stays -1 and the flags fall back to the
  // lc_ctype parameter.
  if (char_set_id >= 0) {
    attached_pass_through_ = IsPassThroughCharSetId(char_set_id);
    attached_utf8_ = IsUtf8CharSetId(char_set_id);
  } else {
    attached_pass_through_ = IsPassThroughCharSetName(connect_params_.CharSetName());
    attached_utf8_ = IsUtf8CharSetName(connect_params_.CharSetName());
  }
}

void TVdSqlDatabase::RollbackTransactions(bool raise_errors) {
  for (TVdSqlTransaction* transaction : std::vector<TVdSqlTransaction*>(transactions_)) {
    if (!transaction->IsStarted()) continue;
    if (raise_errors) {
      transaction->Rollback();
    } else {
      transaction->EndQuietly();
    }
  }
}

void TVdSqlDatabase::CloseDatabase(bool raise_errors, bool keep_transactions) {
  if (!IsAttached()) return;
  if (keep_transactions) {
    // The server refuses a detach while a transaction is active, and its
    // client then shuts the connection down: refuse before calling.
    for (const TVdSqlTransaction* transaction : transactions_) {
      if (!transaction->IsStarted()) continue;
      // With keep_transactions and errors not raised, the first started transaction ends the call
      // quietly and the database stays attached.
      if (!raise_errors) return;
      dbclient::RaiseClientError(16, {dbclient::FullComponentName(transaction)});
    }
  } else {
    RollbackTransactions(raise_errors);
  }
  CheckDatabaseCall(GetClientLibrary().isc_detach_database(dbclient::CurrentStatusVector(), &db_handle_),
                    raise_errors);
}

void TVdSqlDatabase::CloseAtExit() {
  if (IsAttached()) CloseDatabase(false, false);
  // The mark is set whether or not a detach happened, so every database the exit close reaches
  // reads -1.
  shutdown_mark_ = -1;
}

void TVdSqlDatabase::ApplyBlobFilter(dbclient::HeapBlock& buffer, int32_t& size, int32_t sub_type,
                                      bool encode) {
  // Without a filter list, the buffer and size stay as they are.
  if (blob_filters_ != nullptr) blob_filters_->ApplyFilter(buffer, size, sub_type, encode);
}

bool TVdSqlDatabase::HasBlobFilter(int32_t sub_type) {
  int32_t index = 0;
  return blob_filters_ != nullptr && blob_filters_->FindFilter(sub_type, index);
}

int TVdSqlDatabase::FindParamLine(const std::string& name) const {
  for (std::size_t i = 0; i < db_params_.Count(); ++i) {
    const std::string_view line = db_params_[i];
    if (NamesParameter(line, name)) return static_cast<int>(i);
  }
  return -1;
}

std::string TVdSqlDatabase::GetParamValue(int code) const {
  // Codes index the name table from 1, so code 48 looks for the name at position 47.
  if (code < 1 || code > static_cast<int>(dbclient::DpbParameterNames.size())) return {};
  const int index = FindParamLine(dbclient::DpbParameterNames[static_cast<std::size_t>(code - 1)]);
  if (index < 0) return {};
  const std::string& line = db_params_[static_cast<std::size_t>(index)];
  const auto equals = line.find('=');
  // Only the first "=" splits, so "password=a=b" yields "a=b"; the value is not trimmed.
  return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

bool TVdSqlDatabase::IsPassThroughCharSet() const {
  // While attached, the answer comes from the flags read at attach time, so editing lc_ctype has
  // no effect until the next attach.
  return IsAttached() ? attached_pass_through_ : IsPassThroughCharSetName(connect_params_.CharSetName());
}

bool TVdSqlDatabase::IsUtf8CharSet() const {
  return IsAttached() ? attached_utf8_ : IsUtf8CharSetName(connect_params_.CharSetName());
}

std::set<uint8_t> TVdSqlDatabase::GetUtf8CharSetIds() const {
  // Id 3 is in every answer, even while not attached.
  std::set<uint8_t> ids{3};
  if (!IsAttached()) return ids;
  if (has_char_set4_) {
    ids.insert(4);
  } else if (has_char_sets8_59_64_) {
    ids.insert({8, 59, 64});
  }
  return ids;
}

}  // namespace sqllayer
