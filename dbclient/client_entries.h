/*
 * Keeps one list of the wrapped client entry points. Repeated expansion of that list yields the
 * ClientEntry enumeration, the entry count, the name and busy tables, and a function type per
 * entry, so all of them stay in step. An entry's position in the list is its ClientEntry value and
 * its index into every table here and into TClientLibrary's array of bound addresses. The name
 * column is stringized and looked up as a symbol, so it must be spelled exactly as the library
 * exports it.
 */
#pragma once
// The entry points of the client library that a binding wraps, in the order of
// the binding's operations: each with its function type (the client library's
// own declaration in ibase.h) and whether a call through the binding sets its
// busy flag. VARDECK_CLIENT_ENTRIES(X) expands X(name, type, busy) per entry.
#include <ibase.h>

#include <cstddef>

namespace dbclient {

// The batch entries exist only in some client libraries (not in Firebird's
// ibase.h); their parameters follow the client library that exports them.
using BatchExecuteImmediateFunction = ISC_STATUS(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                                 unsigned short dialect, ISC_ULONG statement_count,
                                                 char** statements);
using BatchExecuteFunction = ISC_STATUS(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*,
                                        unsigned short dialect, XSQLDA* in_sqlda,
                                        unsigned short row_count, XSQLVAR** batch_vars,
                                        ISC_ULONG* rows_affected);

}  // namespace dbclient

// Adding an entry takes one line here with a trailing backslash (the last line has none), and
// every table below follows. Inserting a line mid-list renumbers every later ClientEntry. The type
// column must be a function type, not a pointer, because TClientLibrary casts addresses to
// ClientEntryFunction<E>*. decltype(::name) needs the declaration from ibase.h, which is why
// entries absent from it name an alias. The busy column is false for the five array calls,
// BLOB_put, BLOB_get and fb_cancel_operation, and true for the rest.
#define VARDECK_CLIENT_ENTRIES(X)                                                           \
  X(isc_attach_database, decltype(::isc_attach_database), true)                             \
  X(isc_array_get_slice, decltype(::isc_array_get_slice), false)                            \
  X(isc_array_lookup_bounds, decltype(::isc_array_lookup_bounds), false)                    \
  X(isc_array_lookup_desc, decltype(::isc_array_lookup_desc), false)                        \
  X(isc_array_set_desc, decltype(::isc_array_set_desc), false)                              \
  X(isc_array_put_slice, decltype(::isc_array_put_slice), false)                            \
  X(isc_blob_info, decltype(::isc_blob_info), true)                                         \
  X(isc_cancel_events, decltype(::isc_cancel_events), true)                                 \
  X(isc_que_events, decltype(::isc_que_events), true)                                       \
  X(isc_wait_for_event, decltype(::isc_wait_for_event), true)                               \
  X(isc_close_blob, decltype(::isc_close_blob), true)                                       \
  X(isc_create_blob2, decltype(::isc_create_blob2), true)                                   \
  X(isc_commit_retaining, decltype(::isc_commit_retaining), true)                           \
  X(isc_commit_transaction, decltype(::isc_commit_transaction), true)                       \
  X(isc_transaction_info, decltype(::isc_transaction_info), true)                           \
  X(isc_database_info, decltype(::isc_database_info), true)                                 \
  X(isc_decode_date, decltype(::isc_decode_date), true)                                     \
  X(isc_decode_sql_date, decltype(::isc_decode_sql_date), true)                             \
  X(isc_decode_sql_time, decltype(::isc_decode_sql_time), true)                             \
  X(isc_decode_timestamp, decltype(::isc_decode_timestamp), true)                           \
  X(isc_detach_database, decltype(::isc_detach_database), true)                             \
  X(isc_drop_database, decltype(::isc_drop_database), true)                                 \
  X(isc_dsql_alloc_statement2, decltype(::isc_dsql_alloc_statement2), true)                 \
  X(isc_dsql_describe, decltype(::isc_dsql_describe), true)                                 \
  X(isc_dsql_describe_bind, decltype(::isc_dsql_describe_bind), true)                       \
  X(isc_dsql_execute, decltype(::isc_dsql_execute), true)                                   \
  X(isc_dsql_execute2, decltype(::isc_dsql_execute2), true)                                 \
  X(isc_dsql_execute_immediate, decltype(::isc_dsql_execute_immediate), true)               \
  X(isc_dsql_exec_immed2, decltype(::isc_dsql_exec_immed2), true)                           \
  X(isc_dsql_fetch, decltype(::isc_dsql_fetch), true)                                       \
  X(isc_dsql_free_statement, decltype(::isc_dsql_free_statement), true)                     \
  X(isc_dsql_prepare, decltype(::isc_dsql_prepare), true)                                   \
  X(isc_dsql_set_cursor_name, decltype(::isc_dsql_set_cursor_name), true)                   \
  X(isc_dsql_sql_info, decltype(::isc_dsql_sql_info), true)                                 \
  X(isc_encode_date, decltype(::isc_encode_date), true)                                     \
  X(isc_encode_sql_date, decltype(::isc_encode_sql_date), true)                             \
  X(isc_encode_sql_time, decltype(::isc_encode_sql_time), true)                             \
  X(isc_encode_timestamp, decltype(::isc_encode_timestamp), true)                           \
  X(isc_event_block, decltype(::isc_event_block), true)                                     \
  X(isc_event_counts, decltype(::isc_event_counts), true)                                   \
  X(isc_free, decltype(::isc_free), true)                                                   \
  X(isc_get_segment, decltype(::isc_get_segment), true)                                     \
  X(isc_put_segment, decltype(::isc_put_segment), true)                                     \
  X(isc_interprete, decltype(::isc_interprete), true)                                       \
  X(isc_open_blob2, decltype(::isc_open_blob2), true)                                       \
  X(isc_prepare_transaction2, decltype(::isc_prepare_transaction2), true)                   \
  X(isc_rollback_retaining, decltype(::isc_rollback_retaining), true)                       \
  X(isc_rollback_transaction, decltype(::isc_rollback_transaction), true)                   \
  X(isc_start_multiple, decltype(::isc_start_multiple), true)                               \
  X(isc_sqlcode, decltype(::isc_sqlcode), true)                                             \
  X(isc_sql_interprete, decltype(::isc_sql_interprete), true)                               \
  X(isc_vax_integer, decltype(::isc_vax_integer), true)                                     \
  X(isc_prepare_transaction, decltype(::isc_prepare_transaction), true)                     \
  X(BLOB_put, decltype(::BLOB_put), false)                                                  \
  X(BLOB_get, decltype(::BLOB_get), false)                                                  \
  X(isc_dsql_batch_execute_immed, ::dbclient::BatchExecuteImmediateFunction, true)          \
  X(isc_dsql_batch_execute, ::dbclient::BatchExecuteFunction, true)                         \
  X(fb_cancel_operation, decltype(::fb_cancel_operation), false)                            \
  X(isc_service_attach, decltype(::isc_service_attach), true)                               \
  X(isc_service_detach, decltype(::isc_service_detach), true)                               \
  X(isc_service_query, decltype(::isc_service_query), true)                                 \
  X(isc_service_start, decltype(::isc_service_start), true)                                 \
  X(isc_get_client_version, decltype(::isc_get_client_version), true)                       \
  X(isc_get_client_major_version, decltype(::isc_get_client_major_version), true)           \
  X(isc_get_client_minor_version, decltype(::isc_get_client_minor_version), true)           \
  X(isc_portable_integer, decltype(::isc_portable_integer), true)

namespace dbclient {

// One value per wrapped entry point, named like the entry.
enum class ClientEntry : std::size_t {
// Each entry expands to "name,", so the values follow list order from 0: isc_attach_database is 0,
// isc_array_get_slice is 1, and the last, isc_portable_integer, is 65.
#define VARDECK_ENTRY_ENUMERATOR(name, type, busy) name,
  VARDECK_CLIENT_ENTRIES(VARDECK_ENTRY_ENUMERATOR)
#undef VARDECK_ENTRY_ENUMERATOR
};

#define VARDECK_ENTRY_COUNT(name, type, busy) +1
// The expansion reads "0 +1 +1 ..." with one "+1" per entry, a constant expression that gives 66
// for this list. The name and busy tables are sized by it and filled from the same list, so each
// has exactly one element per ClientEntry.
inline constexpr std::size_t kClientEntryCount = 0 VARDECK_CLIENT_ENTRIES(VARDECK_ENTRY_COUNT);
#undef VARDECK_ENTRY_COUNT

// The published name of each entry, indexed by ClientEntry.
inline constexpr const char* kClientEntryNames[kClientEntryCount] = {
#define VARDECK_ENTRY_NAME(name, type, busy) #name,
    VARDECK_CLIENT_ENTRIES(VARDECK_ENTRY_NAME)
#undef VARDECK_ENTRY_NAME
};

// Whether a call of each entry sets the binding's busy flag.
inline constexpr bool kClientEntryBusy[kClientEntryCount] = {
#define VARDECK_ENTRY_BUSY(name, type, busy) busy,
    VARDECK_CLIENT_ENTRIES(VARDECK_ENTRY_BUSY)
#undef VARDECK_ENTRY_BUSY
};

// The function type of entry E (isc_interprete is declared deprecated in
// favour of fb_interpret, but it is the entry this layer binds).
template <ClientEntry E>
struct ClientEntryType;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define VARDECK_ENTRY_TYPE(name, type, busy) \
  template <>                                \
  struct ClientEntryType<ClientEntry::name> { using Function = type; };
// Expands to 66 explicit specialisations, which must come after the primary template and inside
// namespace dbclient.
VARDECK_CLIENT_ENTRIES(VARDECK_ENTRY_TYPE)
#undef VARDECK_ENTRY_TYPE
#pragma GCC diagnostic pop

template <ClientEntry E>
using ClientEntryFunction = typename ClientEntryType<E>::Function;

// Indexes the stringized table, so the result is the identifier exactly as written in the list:
// "isc_attach_database" for ClientEntry::isc_attach_database. Being constexpr, it can also be
// evaluated at compile time.
constexpr const char* ClientEntryName(ClientEntry entry) {
  return kClientEntryNames[static_cast<std::size_t>(entry)];
}

}  // namespace dbclient
