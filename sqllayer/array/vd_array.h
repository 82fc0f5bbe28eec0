#pragma once
// TVdArray: one array column of a prepared statement. It looks up the
// column's array descriptor once and reads and writes whole slices, turning
// them into variant arrays with the column's bounds (elements as variants)
// and back.
//
// Text elements are described as the server sends them on this connection:
// their length is the room their characters take in the connection's
// character set, which may be wider than the column's own.
//
// The client library must outlive the object. Failed client calls raise the
// status-vector error; a dimension the column lacks raises client error 60
// "Dimension <n> don't exist in "<relation>.<column>" ".
#include <ibase.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbclient/client_library_interface.h"
#include "runtime/field_type.h"
#include "runtime/variant.h"
#include "sqllayer/array/array_field_access.h"

namespace sqllayer {

class TVdArray {
 public:
  TVdArray(dbclient::IClientLibrary& client_library, XSQLVAR* array_column, isc_db_handle* db_handle,
             isc_tr_handle* tr_handle, std::string relation_name, std::string field_name);

  runtime::TFieldType ElementKind() const { return element_kind_; }
  const std::string& ArrayRelationName() const { return relation_name_; }
  const std::string& ArrayFieldName() const { return field_name_; }
  const ISC_ARRAY_DESC& ArrayDescriptor() const { return descriptor_; }
  XSQLVAR* ArrayColumn() const { return array_column_; }

  int32_t DimensionCount() const { return descriptor_.array_desc_dimensions; }
  // Dimension `index` (0-based): the lower bound in the low 16 bits, the
  // upper bound in the high 16 bits.
  int32_t DimensionBounds(int32_t index) const;
  uint8_t Decimals() const { return static_cast<uint8_t>(-descriptor_.array_desc_scale); }
  int32_t SliceSize() const { return SliceSizeOf(descriptor_); }
  // (element length, + 2 for varying text) × the element count.
  static int32_t SliceSizeOf(const ISC_ARRAY_DESC& descriptor);

  // A new array of the column's bounds holding the slice of `array_id`; a
  // zero identifier (and an empty slice) gives Null elements.
  runtime::Variant ReadSlice(ISC_QUAD* array_id, isc_db_handle* db_handle, isc_tr_handle* tr_handle) const;
  // The array a slice made by FillSliceBuffer holds, as ReadSlice would read
  // it back from the server.
  runtime::Variant SliceValue(std::vector<char> slice) const;
  // Makes `buffer` SliceSize() + 1 bytes (new bytes zero) and encodes the
  // value's elements into it, in walk order. A value that is no array leaves
  // the buffer as it is; one with more dimensions than the column raises
  // client error 60.
  void FillSliceBuffer(const runtime::Variant& value, std::vector<char>& buffer) const;
  // Sends the slice; the client library stores the new identifier.
  void WriteSlice(std::vector<char>& buffer, ISC_QUAD* array_id, isc_db_handle* db_handle,
                  isc_tr_handle* tr_handle) const;
  void WriteSliceFromValue(const runtime::Variant& value, ISC_QUAD* array_id, isc_db_handle* db_handle,
                           isc_tr_handle* tr_handle) const;

  // A zero-filled buffer of SliceSize() bytes (at least 8) holding as much of
  // the field's data as fits: its first 8 bytes are the identifier, all zero
  // for a null field.
  std::vector<char> ReadFieldArrayId(const TArrayFieldAccess& field) const;
  runtime::Variant ReadFieldSlice(const TArrayFieldAccess& field, isc_db_handle* db_handle,
                                  isc_tr_handle* tr_handle) const;
  // Writes the value as a new slice, stores its identifier into the field and
  // returns the slice sent.
  std::vector<char> WriteFieldSlice(const runtime::Variant& value, TArrayFieldAccess& field,
                                    isc_db_handle* db_handle, isc_tr_handle* tr_handle) const;

 private:
  void PrepareConversion(char* start, int32_t size) const;
  // Decodes `buffer` (SliceSize() + 1 bytes) into a new array of the
  // column's bounds; an empty slice gives Null elements.
  runtime::Variant DecodeSlice(std::vector<char>& buffer, bool empty) const;

  dbclient::IClientLibrary& client_library_;
  XSQLVAR* array_column_;
  runtime::TFieldType element_kind_ = runtime::ftUnknown;
  std::string relation_name_;
  std::string field_name_;
  ISC_ARRAY_DESC descriptor_{};
  // For text elements: the character set they travel in on this connection.
  uint8_t element_char_set_ = 0;
};

}  // namespace sqllayer
