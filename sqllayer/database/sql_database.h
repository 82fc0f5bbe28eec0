#pragma once
// TVdSqlDatabase: the layer's database component. It binds a client library
// of its own (LibraryName, loaded on first use and kept), attaches with a
// parameter block built from DBParams, checks every client call made for it,
// and answers the character-set questions of the layer.
//
// Every database is in DatabaseList from its construction to its destruction;
// one still attached at process exit is closed then (errors dropped).
// Destruction closes an attached database the same way: its transactions are
// rolled back, then it detaches.
//
// Character sets: while not attached the tests read the lc_ctype parameter
// (any ASCII case, server aliases resolved); while attached they answer for
// the character set the server reports for the connection.
#include <ibase.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbclient/client_library_name.h"
#include "dbclient/grow_buffer.h"
#include "dbclient/client_library_interface.h"
#include "runtime/component.h"
#include "runtime/string_list.h"
#include "runtime/worker_holder.h"
#include "sqllayer/blob/blob_filter_list.h"
#include "sqllayer/database/blob_swap_events.h"
#include "sqllayer/database/blob_swap_settings.h"
#include "sqllayer/database/connect_params.h"
#include "sqllayer/database/sql_logger.h"

namespace sqllayer {

class TVdSqlTransaction;

class TVdSqlDatabase : public runtime::TComponent {
 public:
  explicit TVdSqlDatabase(runtime::TComponent* owner = nullptr);
  ~TVdSqlDatabase() override;

  // Attaches DatabaseName with the parameter block of DBParams (see
  // BuildDatabaseParameterBlock) and records the attach-time flags. Client
  // error 13 while attached, 14 without a DatabaseName; the server's refusal
  // raises EVdServerError with this database as raiser.
  void Open();
  // Detaches; while a transaction of this database is started it raises
  // client error 16 naming the transaction and stays attached. Nothing
  // happens while not attached.
  void Close() { CloseDatabase(true, true); }
  // Detaches when attached. Without keep_transactions the started
  // transactions of this database are rolled back first; with it a started
  // transaction keeps the database attached (client error 16 when raising).
  // With raise_errors false a failed call is dropped.
  virtual void CloseDatabase(bool raise_errors, bool keep_transactions);

  // The binding of LibraryName, loaded on the first call and never replaced.
  // A failed load raises its error, which names the library, and leaves
  // LibraryLoaded false. LibraryName is the platform's client library
  // (DefaultClientLibraryName) until set.
  dbclient::IClientLibrary& GetClientLibrary();
  void LoadOwnClientLibrary();
  bool LibraryLoaded() const { return library_loaded_; }
  const std::string& LibraryName() const { return library_name_; }
  void SetLibraryName(std::string library_name) { library_name_ = std::move(library_name); }

  // The check after every client call made for this database: restores the
  // default floating-point control, clears ActivityFlag, wakes an enabled
  // WorkerHolder, and with `raise` raises the calling thread's status-vector
  // error for a status above 0. Returns the status.
  ISC_STATUS CheckDatabaseCall(ISC_STATUS status, bool raise);

  // Blob filters of this database (none by default).
  void ApplyBlobFilter(dbclient::HeapBlock& buffer, int32_t& size, int32_t sub_type, bool encode);
  bool HasBlobFilter(int32_t sub_type);
  TBlobFilterList* BlobFilters() const { return blob_filters_; }
  void SetBlobFilters(TBlobFilterList* blob_filters) { blob_filters_ = blob_filters; }

  bool IsAttached() const { return db_handle_ != 0; }
  isc_db_handle DBHandle() const { return db_handle_; }
  isc_db_handle* DBHandleAddress() { return &db_handle_; }
  const std::string& GetDatabaseName() const { return database_name_; }
  void SetDatabaseName(std::string database_name) { database_name_ = std::move(database_name); }
  runtime::TStringList& DBParams() { return db_params_; }
  const runtime::TStringList& DBParams() const { return db_params_; }

  // The value of parameter `code` (1-83, e.g. 48 lc_ctype) in DBParams: the
  // text after the first "=" of its line; empty for another code, a missing
  // line or a line without "=".
  std::string GetParamValue(int code) const;
  // The first DBParams line naming `name` at its start or after an
  // eight-character prefix such as "isc_dpb_" (ASCII case ignored), the name
  // followed by "=" or the line's end; -1 when none does.
  int FindParamLine(const std::string& name) const;

  bool GetUseUtf8Conversion() const { return use_utf8_conversion_; }
  void SetUseUtf8Conversion(bool use) { use_utf8_conversion_ = use; }
  bool IsPassThroughCharSet() const;
  bool IsUtf8CharSet() const;
  // {3}, and while attached 4 with HasCharSet4 or else 8, 59, 64 with
  // HasCharSets8_59_64.
  std::set<uint8_t> GetUtf8CharSetIds() const;
  bool AttachedPassThrough() const { return attached_pass_through_; }
  bool AttachedUtf8() const { return attached_utf8_; }
  bool HasCharSet4() const { return has_char_set4_; }
  bool HasCharSets8_59_64() const { return has_char_sets8_59_64_; }

  ISQLLogger* GetSQLLogger() const { return sql_logger_; }
  void SetSQLLogger(ISQLLogger* logger) { sql_logger_ = logger; }
  ISqlStatistics* Statistics() const { return statistics_; }
  void SetStatistics(ISqlStatistics* statistics) { statistics_ = statistics; }

  TBlobSwapSettings& BlobSwapSettings() { return blob_swap_settings_; }
  // The events around each swap-file load and save of a blob stream.
  TBlobSwapEvents& BlobSwapEvents() { return blob_swap_events_; }
  // Blobs of a subtype above 1 are opened with the server converting them to
  // text (subtype 1). Off by default.
  bool ConvertBlobsToText() const { return convert_blobs_to_text_; }
  void SetConvertBlobsToText(bool convert) { convert_blobs_to_text_ = convert; }
  const TConnectParams& ConnectParams() const { return connect_params_; }
  bool ActivityFlag() const { return activity_flag_; }
  void SetActivityFlag(bool active) { activity_flag_ = active; }
  runtime::TWorkerHolder* WorkerHolder() const { return worker_holder_; }
  void SetWorkerHolder(runtime::TWorkerHolder* holder) { worker_holder_ = holder; }
  uint16_t SQLDialect() const { return sql_dialect_; }
  // Names looked up without quotes are upper-cased (true by default).
  bool UpperCaseNames() const { return upper_case_names_; }
  void SetUpperCaseNames(bool upper) { upper_case_names_ = upper; }
  void SetSQLDialect(uint16_t dialect) { sql_dialect_ = dialect; }
  int32_t ShutdownMark() const { return shutdown_mark_; }

  // At process exit: closes an attached database (errors dropped) and marks
  // it shut down.
  void CloseAtExit();

 private:
  friend class TVdSqlTransaction;

  void ReadAttachmentFlags();
  void RollbackTransactions(bool raise_errors);

  ISQLLogger* sql_logger_ = nullptr;
  ISqlStatistics* statistics_ = nullptr;
  std::string library_name_ = dbclient::DefaultClientLibraryName;
  bool library_loaded_ = false;
  TBlobSwapSettings blob_swap_settings_;
  TBlobSwapEvents blob_swap_events_;
  bool convert_blobs_to_text_ = false;
  std::shared_ptr<dbclient::IClientLibrary> client_library_;
  bool activity_flag_ = false;
  std::string database_name_;
  runtime::TStringList db_params_;
  isc_db_handle db_handle_ = 0;
  runtime::TWorkerHolder* worker_holder_ = nullptr;
  uint16_t sql_dialect_ = 3;
  bool upper_case_names_ = true;
  TConnectParams connect_params_;
  int32_t shutdown_mark_ = 0;
  TBlobFilterList* blob_filters_ = nullptr;
  bool attached_pass_through_ = false;
  bool attached_utf8_ = false;
  bool use_utf8_conversion_ = false;
  bool has_char_set4_ = false;
  bool has_char_sets8_59_64_ = false;
  // The transactions that list this database (kept by TVdSqlTransaction).
  std::vector<TVdSqlTransaction*> transactions_;
};

}  // namespace sqllayer
