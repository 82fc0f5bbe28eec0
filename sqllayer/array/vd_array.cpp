/*
 * Wraps one array column. The constructor asks the client library for the column's array
 * descriptor. For text elements it then replaces the element length and character set with those
 * the server reports for one element on this connection. Reading fetches a whole slice into a
 * zero-filled buffer of SliceSize() + 1 bytes, and DecodeSlice turns it into a variant array with
 * the column's bounds by walking it with DecodeSliceElement. Writing goes the other way, through
 * FillSliceBuffer, EncodeSliceElement and isc_array_put_slice. Both directions share the
 * SliceConversionState that PrepareConversion fills, so each conversion must finish before another
 * is prepared; the field helpers move the 8-byte identifier between a field's native data and
 * these calls.
 */
#include "sqllayer/array/vd_array.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "sqllayer/array/slice_conversion.h"
#include "sqllayer/array/variant_array_walk.h"

namespace sqllayer {

namespace {

// Client error code raised by DimensionBounds and FillSliceBuffer when a dimension index or count
// goes past the column's dimensions.
constexpr int kNoSuchDimension = 60;
// An array identifier is an ISC_QUAD; the field helpers copy exactly this many bytes between byte
// buffers and the identifier.
constexpr std::size_t kIdSize = sizeof(ISC_QUAD);

// Maps the descriptor's blr element type to the runtime kind that drives element conversion. Every
// floating type becomes ftFloat, 64-bit integers become ftBCD, fixed and varying text become
// ftString, and anything else becomes ftUnknown.
runtime::TFieldType KindOf(unsigned char element_type) {
  switch (element_type) {
    case blr_short: return runtime::ftSmallint;
    case blr_long: return runtime::ftInteger;
    case blr_d_float:
    case blr_double:
    case blr_float: return runtime::ftFloat;
    case blr_int64: return runtime::ftBCD;
    case blr_sql_date: return runtime::ftDate;
    case blr_sql_time: return runtime::ftTime;
    case blr_timestamp: return runtime::ftDateTime;
    case blr_text:
    case blr_varying: return runtime::ftString;
    default: return runtime::ftUnknown;
  }
}

// A zero identifier means no stored array; ReadSlice uses this to skip the get-slice call.
bool IsZeroId(const ISC_QUAD* id) { return id->gds_quad_high == 0 && id->gds_quad_low == 0; }

// Double-quotes an identifier for SQL and doubles each embedded quote, so a name a"b becomes
// "a""b".
std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted.append(c == '"' ? 2 : 1, c);
  return quoted + "\"";
}

// One element of the column as the server describes it on this connection:
// its length in the connection's character set and that set's id.
XSQLVAR DescribeTextElement(dbclient::IClientLibrary& library, isc_db_handle* db_handle, isc_tr_handle* tr_handle,
                            const ISC_ARRAY_DESC& descriptor, const std::string& relation,
                            const std::string& field) {
  // Builds SELECT "field"[l1,l2,...] FROM "relation" from each dimension's lower bound, so the
  // statement selects a single element; for example, bounds 1..3 and 0..4 give [1,0].
  std::string sql = "SELECT " + QuotedName(field) + "[";
  for (int k = 0; k < descriptor.array_desc_dimensions; ++k) {
    sql += (k == 0 ? "" : ",") + std::to_string(descriptor.array_desc_bounds[k].array_bound_lower);
  }
  sql += "] FROM " + QuotedName(relation);
  // A zero-filled XSQLDA with room for one column; prepare fills its single XSQLVAR with the
  // element's type, length and subtype.
  std::vector<char> area(XSQLDA_LENGTH(1), '\0');
  auto* columns = reinterpret_cast<XSQLDA*>(area.data());
  columns->version = SQLDA_VERSION1;
  columns->sqln = 1;
  isc_stmt_handle statement = 0;
  ISC_STATUS* status = dbclient::CurrentStatusVector();
  // The statement is only prepared, never executed, because the describe done by prepare is all
  // that is needed. The || stops at the first failure, so prepare is skipped when allocation
  // failed.
  bool failed = library.isc_dsql_alloc_statement2(status, db_handle, &statement) > 0 ||
                library.isc_dsql_prepare(status, tr_handle, &statement, 0, sql.c_str(), SQL_DIALECT_V6, columns) > 0;
  // The statement is dropped whether or not prepare failed. Its status goes to a separate vector,
  // so the alloc or prepare failure stays in the current status vector for RaiseStatusError.
  if (statement != 0) {
    ISC_STATUS_ARRAY ignored{};
    library.isc_dsql_free_statement(ignored, &statement, DSQL_drop);
  }
  if (failed) dbclient::RaiseStatusError(library, nullptr);
  // The XSQLVAR is copied out before the buffer that holds it is freed.
  return columns->sqlvar[0];
}

}  // namespace

TVdArray::TVdArray(dbclient::IClientLibrary& client_library, XSQLVAR* array_column, isc_db_handle* db_handle,
                       isc_tr_handle* tr_handle, std::string relation_name, std::string field_name)
    : client_library_(client_library),
      array_column_(array_column),
      relation_name_(std::move(relation_name)),
      field_name_(std::move(field_name)) {
  // Fills descriptor_ with the element type, length, scale and bounds; a failure raises before any
  // member reads the descriptor.
  if (client_library_.isc_array_lookup_bounds(dbclient::CurrentStatusVector(), db_handle, tr_handle,
                                              relation_name_.c_str(), field_name_.c_str(), &descriptor_) > 0) {
    dbclient::RaiseStatusError(client_library_, nullptr);
  }
  // The kind is decided from the stored type before the text length is overridden below.
  element_kind_ = KindOf(descriptor_.array_desc_dtype);
  // The stored length counts bytes of the column's character set; the
  // elements travel in the connection's, whose characters may be wider.
  if (element_kind_ == runtime::ftString) {
    const XSQLVAR element =
        DescribeTextElement(client_library_, db_handle, tr_handle, descriptor_, relation_name_, field_name_);
    // Replaces the stored byte length with the one the connection reports, so SliceSize() and the
    // slice calls use that room. If the server reports 40 for a 10-byte column, each element then
    // takes 40 bytes.
    descriptor_.array_desc_length = static_cast<unsigned short>(element.sqllen);
    // For text columns the low byte of sqlsubtype holds the character set id, and only that byte
    // is kept.
    element_char_set_ = static_cast<uint8_t>(element.sqlsubtype & 0xFF);
  }
}

// Packs the bounds by their 16-bit patterns so negative bounds survive. Lower -1 and upper 5 give
// 0x0005FFFF, and DecodeSlice unpacks them again through int16_t.
int32_t TVdArray::DimensionBounds(int32_t index) const {
  if (index < 0 || index >= DimensionCount()) {
    dbclient::RaiseClientError(kNoSuchDimension, {index, relation_name_ + "." + field_name_});
  }
  const ISC_ARRAY_BOUND& bound = descriptor_.array_desc_bounds[index];
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(bound.array_bound_lower)) |
                              (static_cast<uint32_t>(static_cast<uint16_t>(bound.array_bound_upper)) << 16));
}

int32_t TVdArray::SliceSizeOf(const ISC_ARRAY_DESC& descriptor) {
  int64_t size = descriptor.array_desc_length + (descriptor.array_desc_dtype == blr_varying ? 2 : 0);
  if (descriptor.array_desc_dimensions == 0) return descriptor.array_desc_length;
  // Only the first 16 dimensions count, the number of bound entries ISC_ARRAY_DESC holds. The
  // product is taken in 64 bits and narrowed only at the end.
  for (int k = 0; k < descriptor.array_desc_dimensions && k < 16; ++k) {
    size *= int64_t{descriptor.array_desc_bounds[k].array_bound_upper} -
            descriptor.array_desc_bounds[k].array_bound_lower + 1;
  }
  return static_cast<int32_t>(size);
}

// Fills the shared state that DecodeSliceElement and EncodeSliceElement read during the walk: a
// cursor from start to start + size, kind, decimals, varying prefix, descriptor, library and
// character set. Counter restarts at 0 and EmptySlice is cleared, so callers set that flag
// afterwards.
void TVdArray::PrepareConversion(char* start, int32_t size) const {
  TSliceConversionState& state = SliceConversionState;
  state.Position = start;
  state.Start = start;
  state.End = start + size;
  state.Kind = element_kind_;
  state.Decimals = Decimals();
  state.ExtraLength = descriptor_.array_desc_dtype == blr_varying ? 2 : 0;
  state.Descriptor = descriptor_;
  state.Counter = 0;
  state.EmptySlice = false;
  state.ClientLibrary = &client_library_;
  state.CharSetId = element_char_set_;
}

runtime::Variant TVdArray::ReadSlice(ISC_QUAD* array_id, isc_db_handle* db_handle, isc_tr_handle* tr_handle) const {
  const int32_t size = SliceSize();
  // One spare zero byte follows the slice.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
  ISC_LONG returned = 0;
  // A row without an array holds no slice to ask for.
  if (!IsZeroId(array_id)) {
    // returned goes in as the room offered and comes back as the bytes delivered; zero marks an
    // empty slice, whose elements all decode as Null.
    returned = size;
    if (client_library_.isc_array_get_slice(dbclient::CurrentStatusVector(), db_handle, tr_handle, array_id,
                                            &descriptor_, buffer.data(), &returned) > 0) {
      dbclient::RaiseStatusError(client_library_, nullptr);
    }
  }
  return DecodeSlice(buffer, returned == 0);
}

runtime::Variant TVdArray::SliceValue(std::vector<char> slice) const {
  // The slice is taken by value and zero-padded to SliceSize() + 1 bytes, so a shorter one decodes
  // with a zero tail; it is never treated as empty.
  slice.resize(std::max(slice.size(), static_cast<std::size_t>(SliceSize()) + 1), '\0');
  return DecodeSlice(slice, false);
}

runtime::Variant TVdArray::DecodeSlice(std::vector<char>& buffer, bool empty) const {
  std::vector<TArrayBounds> bounds;
  for (int32_t k = 0; k < DimensionCount(); ++k) {
    const int32_t packed = DimensionBounds(k);
    // The int16_t casts restore negative bounds from the packed value.
    bounds.push_back({static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>((packed >> 16) & 0xFFFF)});
  }
  runtime::Variant result;
  // One varVariant element for each position within the bounds.
  CreateVariantArray(bounds, runtime::varVariant, DimensionCount(), result);
  PrepareConversion(buffer.data(), SliceSize());
  // Set after PrepareConversion, which clears it.
  SliceConversionState.EmptySlice = empty;
  // The walk visits elements in the same order DecodeSliceElement advances the shared cursor
  // through the buffer.
  UpdateEachArrayElement(result, DecodeSliceElement);
  return result;
}

void TVdArray::FillSliceBuffer(const runtime::Variant& value, std::vector<char>& buffer) const {
  const runtime::SafeArray* array = ArrayStorageOf(value);
  if (array == nullptr) return;
  // A value with fewer dimensions than the column passes; only more dimensions raise error 60.
  if (array->DimensionCount() > DimensionCount()) {
    dbclient::RaiseClientError(kNoSuchDimension, {array->DimensionCount(), relation_name_ + "." + field_name_});
  }
  const int32_t size = SliceSize();
  // Grows but never shrinks, so a larger buffer from the caller keeps its size.
  buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(size) + 1), '\0');
  PrepareConversion(buffer.data(), size);
  ForEachArrayElement(value, EncodeSliceElement);
}

void TVdArray::WriteSlice(std::vector<char>& buffer, ISC_QUAD* array_id, isc_db_handle* db_handle,
                            isc_tr_handle* tr_handle) const {
  // The length sent is the slice size; a shorter buffer is zero-padded first.
  ISC_LONG length = SliceSize();
  if (buffer.size() < static_cast<std::size_t>(length)) buffer.resize(static_cast<std::size_t>(length) + 1, '\0');
  // put_slice takes array_id by pointer and writes back the identifier of the stored array.
  if (client_library_.isc_array_put_slice(dbclient::CurrentStatusVector(), db_handle, tr_handle, array_id,
                                          &descriptor_, buffer.data(), &length) > 0) {
    dbclient::RaiseStatusError(client_library_, nullptr);
  }
}

void TVdArray::WriteSliceFromValue(const runtime::Variant& value, ISC_QUAD* array_id, isc_db_handle* db_handle,
                                     isc_tr_handle* tr_handle) const {
  // A value that is no array leaves this buffer zero, so an all-zero slice is sent.
  std::vector<char> buffer(static_cast<std::size_t>(SliceSize()) + 1, '\0');
  FillSliceBuffer(value, buffer);
  WriteSlice(buffer, array_id, db_handle, tr_handle);
}

std::vector<char> TVdArray::ReadFieldArrayId(const TArrayFieldAccess& field) const {
  // Sized to the larger of SliceSize() and the identifier, so the callers' 8-byte copy always has
  // bytes to read.
  std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(SliceSize()), kIdSize), '\0');
  const int32_t data_size = field.DataSize();
  // A field without data gives an all-zero buffer, that is, a zero identifier.
  if (data_size <= 0) return buffer;
  std::vector<char> data(static_cast<std::size_t>(data_size), '\0');
  // When GetNativeData reports no data, the buffer stays zero.
  if (field.GetNativeData(data.data())) std::memcpy(buffer.data(), data.data(), std::min(buffer.size(), data.size()));
  return buffer;
}

runtime::Variant TVdArray::ReadFieldSlice(const TArrayFieldAccess& field, isc_db_handle* db_handle,
                                            isc_tr_handle* tr_handle) const {
  std::vector<char> id_buffer = ReadFieldArrayId(field);
  ISC_QUAD id;
  std::memcpy(&id, id_buffer.data(), kIdSize);
  return ReadSlice(&id, db_handle, tr_handle);
}

std::vector<char> TVdArray::WriteFieldSlice(const runtime::Variant& value, TArrayFieldAccess& field,
                                              isc_db_handle* db_handle, isc_tr_handle* tr_handle) const {
  // The field's current identifier goes to WriteSlice, which replaces it with the one returned.
  std::vector<char> id_buffer = ReadFieldArrayId(field);
  ISC_QUAD id;
  std::memcpy(&id, id_buffer.data(), kIdSize);
  std::vector<char> slice(static_cast<std::size_t>(SliceSize()) + 1, '\0');
  FillSliceBuffer(value, slice);
  WriteSlice(slice, &id, db_handle, tr_handle);
  // The new identifier overwrites the first 8 bytes; the bytes after it stay as read from the
  // field.
  std::memcpy(id_buffer.data(), &id, kIdSize);
  // The field takes back its own number of bytes, the identifier first.
  std::vector<char> data(std::max<std::size_t>(static_cast<std::size_t>(std::max(field.DataSize(), 0)), kIdSize), '\0');
  std::memcpy(data.data(), id_buffer.data(), std::min(data.size(), id_buffer.size()));
  field.SetNativeData(data.data());
  // The caller gets the encoded slice exactly as sent.
  return slice;
}

}  // namespace sqllayer
