// A stand-in client library for the binding's load rules and for the exact
// bytes the service components send. Preprocessor switches choose which entry
// points it exports:
//   FAKE_VERSION6           isc_rollback_retaining and the 11 version-6 entries
//   FAKE_OMIT_SERVICE_START ... except isc_service_start
//   FAKE_CLIENT_VERSION     isc_get_client_version and its major (4) and minor (7)
//   FAKE_BATCH              the two batch entries
//   FAKE_CANCEL             fb_cancel_operation
//   FAKE_OMIT_SQLCODE       every base entry except isc_sqlcode
// The functions named fake_* let a test script its answers and read what it
// was sent. Entries the tests never call are stubs.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using Status = intptr_t;

namespace {

// Each copy is a file the loader has not seen, so this counter starts at zero for it and the load
// constructor raises it to 1 when the copy is mapped.
int load_count = 0;
__attribute__((constructor)) void CountLoad() { ++load_count; }

// The last bytes each entry received, kept until the next call of the same entry overwrites them.
std::string attach_string;
std::string params_block;
std::string start_block;
std::string query_items;
// Stays -1 until a service query arrives, so a test can tell "never queried" from any real length.
int answer_buffer_length = -1;
std::deque<std::string> answers;
int detach_count = 0;
// 0 means no failure is scripted; Outcome reports a nonzero value once and then resets it.
Status fail_code = 0;
// The status vector of the last failed call; isc_interprete measures its position from here.
Status* failed_vector = nullptr;

long scripted_sql_code = 0;
std::string scripted_sql_text;
std::vector<std::string> scripted_lines;
void (*blob_info_hook)() = nullptr;
std::vector<std::string> event_names;

// Fails the call when a failure is scripted: status {1, code, 0}.
[[maybe_unused]] Status Outcome(Status* status) {
  // On success the vector still gets three entries, with an error code of 0 in the second.
  if (fail_code == 0) {
    status[0] = 1;
    status[1] = 0;
    status[2] = 0;
    return 0;
  }
  status[0] = 1;
  status[1] = fail_code;
  status[2] = 0;
  // Remembering the vector lets each isc_interprete call work out which scripted line comes next
  // from how far the caller's pointer has moved.
  failed_vector = status;
  Status code = fail_code;
  fail_code = 0;
  return code;
}

}  // namespace

extern "C" {

// ---- controls -------------------------------------------------------------

int fake_load_count() { return load_count; }
const char* fake_attach_string() { return attach_string.c_str(); }
// The returned pointer aims into params_block, so it holds only until the next attach reassigns
// that string.
int fake_params_block(const char** bytes) {
  *bytes = params_block.data();
  return static_cast<int>(params_block.size());
}
int fake_start_block(const char** bytes) {
  *bytes = start_block.data();
  return static_cast<int>(start_block.size());
}
int fake_query_items(const char** bytes) {
  *bytes = query_items.data();
  return static_cast<int>(query_items.size());
}
int fake_answer_buffer_length() { return answer_buffer_length; }
int fake_detach_count() { return detach_count; }
void fake_push_answer(const char* bytes, int length) { answers.emplace_back(bytes, length); }
void fake_fail_next_call(Status code) { fail_code = code; }
void fake_script_error(long sql_code, const char* sql_text, const char* const* lines, int count) {
  scripted_sql_code = sql_code;
  scripted_sql_text = sql_text;
  // Each line is copied, so the caller's strings may go away after this call.
  scripted_lines.assign(lines, lines + count);
}
void fake_set_blob_info_hook(void (*hook)()) { blob_info_hook = hook; }
int fake_event_name_count() { return static_cast<int>(event_names.size()); }
const char* fake_event_name(int index) { return event_names[static_cast<std::size_t>(index)].c_str(); }

// ---- entries with behaviour ------------------------------------------------

#ifndef FAKE_OMIT_SQLCODE
long isc_sqlcode(const Status*) { return scripted_sql_code; }
#endif

void isc_sql_interprete(short, char* buffer, short length) {
  // At most length - 1 characters are copied, and the last byte is always set to zero: with length
  // 5 and text "abcdefg" the buffer gets "abcd".
  std::strncpy(buffer, scripted_sql_text.c_str(), static_cast<std::size_t>(length) - 1);
  buffer[length - 1] = '\0';
}

// One scripted line per call; an empty line still counts as a message.
long isc_interprete(char* buffer, Status** vector) {
  if (failed_vector == nullptr) return 0;
  auto index = static_cast<std::size_t>((*vector - failed_vector) / 2);
  // Past the scripted lines, 0 ends the caller's loop.
  if (index >= scripted_lines.size()) return 0;
  std::strcpy(buffer, scripted_lines[index].c_str());
  *vector += 2;
  return scripted_lines[index].empty() ? 1 : static_cast<long>(scripted_lines[index].size());
}

long isc_vax_integer(const char* bytes, short length) {
  long value = 0;
  // The first byte is the lowest: bytes {0x34, 0x12} with length 2 give 0x1234.
  for (int i = 0; i < length; ++i) value |= static_cast<long>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

Status isc_blob_info(Status*, unsigned*, short, const char*, short, char*) {
  // The hook lets a test act at the moment the blob is asked about; without one the call just
  // succeeds.
  if (blob_info_hook) blob_info_hook();
  return 0;
}

long isc_event_block(unsigned char**, unsigned char**, unsigned short count, ...) {
  event_names.clear();
  va_list names;
  va_start(names, count);
  // Fifteen name arguments are read whatever count says, and a null one is stored as "(null)", so
  // a test sees every slot that was passed.
  for (int i = 0; i < 15; ++i) {
    const char* name = va_arg(names, const char*);
    event_names.emplace_back(name ? name : "(null)");
  }
  va_end(names);
  // Gives back the count it was passed.
  return count;
}

// ---- stubs of the other base entries ---------------------------------------

#define FAKE_STUB(name) \
  int name() { return 0; }
// Each stub takes no parameters and returns 0. Its signature is not the real entry's, so it serves
// only to be found by name.
FAKE_STUB(BLOB_get)
FAKE_STUB(BLOB_put)
FAKE_STUB(isc_open_blob2)
FAKE_STUB(isc_close_blob)
FAKE_STUB(isc_get_segment)
FAKE_STUB(isc_put_segment)
FAKE_STUB(isc_create_blob2)
FAKE_STUB(isc_decode_date)
FAKE_STUB(isc_encode_date)
FAKE_STUB(isc_dsql_free_statement)
FAKE_STUB(isc_dsql_execute2)
FAKE_STUB(isc_dsql_execute)
FAKE_STUB(isc_dsql_set_cursor_name)
FAKE_STUB(isc_dsql_fetch)
FAKE_STUB(isc_dsql_sql_info)
FAKE_STUB(isc_dsql_alloc_statement2)
FAKE_STUB(isc_dsql_prepare)
FAKE_STUB(isc_dsql_describe_bind)
FAKE_STUB(isc_dsql_describe)
FAKE_STUB(isc_dsql_execute_immediate)
FAKE_STUB(isc_dsql_exec_immed2)
FAKE_STUB(isc_drop_database)
FAKE_STUB(isc_detach_database)
FAKE_STUB(isc_attach_database)
FAKE_STUB(isc_database_info)
FAKE_STUB(isc_start_multiple)
FAKE_STUB(isc_commit_transaction)
FAKE_STUB(isc_commit_retaining)
FAKE_STUB(isc_rollback_transaction)
FAKE_STUB(isc_cancel_events)
FAKE_STUB(isc_que_events)
FAKE_STUB(isc_event_counts)
FAKE_STUB(isc_free)
FAKE_STUB(isc_array_lookup_bounds)
FAKE_STUB(isc_array_get_slice)
FAKE_STUB(isc_array_put_slice)
FAKE_STUB(isc_wait_for_event)
FAKE_STUB(isc_transaction_info)
FAKE_STUB(isc_prepare_transaction)
FAKE_STUB(isc_prepare_transaction2)
// Never bound by the binding, exported all the same.
FAKE_STUB(isc_array_lookup_desc)
FAKE_STUB(isc_array_set_desc)

// ---- version 6 -------------------------------------------------------------

#ifdef FAKE_VERSION6
FAKE_STUB(isc_rollback_retaining)

Status isc_service_attach(Status* status, unsigned short name_length, const char* name,
                          unsigned* handle, unsigned short spb_length, const char* spb) {
  // Both are copied with their explicit lengths, since the parameter block can hold zero bytes.
  attach_string.assign(name, name_length);
  params_block.assign(spb, spb_length);
  Status result = Outcome(status);
  // A handle is written only on success; a failed attach leaves the caller's handle as it was.
  if (result == 0) *handle = 7;
  return result;
}

Status isc_service_detach(Status* status, unsigned* handle) {
  // Counted before the outcome, so a scripted failure still counts as a detach, and the handle is
  // zeroed either way.
  ++detach_count;
  *handle = 0;
  return Outcome(status);
}

#ifndef FAKE_OMIT_SERVICE_START
Status isc_service_start(Status* status, unsigned*, void*, unsigned short length, const char* block) {
  // Only compiled without FAKE_OMIT_SERVICE_START, so a build can lack just this entry while
  // keeping the other version-6 ones.
  start_block.assign(block, length);
  return Outcome(status);
}
#endif

// Answers with the next scripted answer, cut to the buffer's length.
Status isc_service_query(Status* status, unsigned*, void*, unsigned short, const char*,
                         unsigned short items_length, const char* items,
                         unsigned short buffer_length, char* buffer) {
  query_items.assign(items, items_length);
  // Recording the buffer length lets a test check how much room the caller offered.
  answer_buffer_length = buffer_length;
  if (!answers.empty()) {
    // An answer longer than the buffer is cut to buffer_length bytes. With no scripted answer the
    // buffer is left untouched.
    std::copy_n(answers.front().data(), std::min<std::size_t>(answers.front().size(), buffer_length),
                buffer);
    answers.pop_front();
  }
  return Outcome(status);
}

// Version-6 date and integer entries that are exported but only stubbed.
FAKE_STUB(isc_decode_sql_date)
FAKE_STUB(isc_decode_sql_time)
FAKE_STUB(isc_decode_timestamp)
FAKE_STUB(isc_encode_sql_date)
FAKE_STUB(isc_encode_sql_time)
FAKE_STUB(isc_encode_timestamp)
FAKE_STUB(isc_portable_integer)
#endif

#ifdef FAKE_CLIENT_VERSION
void isc_get_client_version(char* text) { std::strcpy(text, "fake 4.7"); }
// These agree with the "fake 4.7" text above.
int isc_get_client_major_version() { return 4; }
int isc_get_client_minor_version() { return 7; }
#endif

#ifdef FAKE_BATCH
// Exported only with FAKE_BATCH, so tests can build the library with or without the batch entries.
FAKE_STUB(isc_dsql_batch_execute_immed)
FAKE_STUB(isc_dsql_batch_execute)
#endif

#ifdef FAKE_CANCEL
FAKE_STUB(fb_cancel_operation)
#endif

}  // extern "C"
