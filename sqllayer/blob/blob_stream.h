#pragma once
// TVdBlobStream: a stream over one blob body held in memory.
//
// The body is prepared on first use (read, write, seek, AsString,
// SaveToStream, LoadFromStream): loaded from the server through the stream's
// database and transaction and decoded by the database's blob filter, or
// started empty in WriteOnly mode and for ReadWrite without an identifier.
// Setting the identifier, database, transaction or mode prepares it afresh on
// the next use. The first change moves the loaded body aside (OldBody) and
// starts from an empty one while the position stays.
//
// Swap files: when the database's BlobSwapSettings are enabled, a loaded body
// of at least MinBlobSize bytes whose row is known (table name, key values,
// a non-zero first identifier word) is kept in
//   <swap directory><table>/<column>/<key text>.blb
// (each part written with SwapPathPart), behind a header that names the
// identifier, stored length, table, column and key text. A later load of
// the same blob of the same row reads the file instead of the body; a file
// that does not match, or ends short, is deleted and written again. A file is
// written as a temporary file in the same folder and renamed over, so no
// reader ever sees half of one. Swap files never raise errors.
//
// Errors: reading in WriteOnly mode client error 35, writing in ReadOnly
// mode 36; a load without database or transaction 21, 12, 22 or 15 naming
// the stream's ErrorName ("BlobStream" unless set, e.g. to the query and
// column it reads for); failed client calls raise the status-vector error
// (with the transaction as raiser while loading). A seek before the start raises
// EStreamError "Stream seek error" and keeps the position.
#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/grow_buffer.h"
#include "dbclient/client_library_interface.h"
#include "dbclient/values/dyn_array.h"
#include "runtime/stream.h"

namespace sqllayer {

class TVdSqlDatabase;
class TVdSqlTransaction;
class TVdBlobStream;

enum class BlobStreamMode : uint8_t { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

// The streams of an owner; each stream knows its index in the list.
using TBlobStreamList = std::vector<TVdBlobStream*>;

// Identifiers compared word by word.
bool BlobIdsEqual(const ISC_QUAD& a, const ISC_QUAD& b);

class TVdBlobStream : public runtime::TStream {
 public:
  // CharSet -1, not loaded. Registers in `stream_list` when one is given;
  // without key values the row has one Empty key value.
  TVdBlobStream(int32_t field_no, TBlobStreamList* stream_list, std::string table_name, std::string field_name,
                 std::shared_ptr<const dbclient::TDynArray> key_values = nullptr);
  TVdBlobStream();
  // Closes an open blob (a failure is dropped) and leaves the stream list.
  ~TVdBlobStream() override;
  TVdBlobStream(const TVdBlobStream&) = delete;
  TVdBlobStream& operator=(const TVdBlobStream&) = delete;

  void SetBlobID(const ISC_QUAD& blob_id);
  void SetDatabase(TVdSqlDatabase* database);
  void SetTransaction(TVdSqlTransaction* transaction);
  void SetMode(BlobStreamMode mode);
  const std::string& ErrorName() const { return error_name_; }
  void SetErrorName(std::string name) { error_name_ = std::move(name); }
  void SetCharSet(int32_t char_set) { char_set_ = char_set; }
  void SetBlobSubType(int32_t sub_type) { blob_sub_type_ = sub_type; }
  void SetIsClientBlob(bool is_client_blob) { is_client_blob_ = is_client_blob; }

  TVdSqlDatabase* GetDatabase() const { return database_; }
  TVdSqlTransaction* GetTransaction() const { return transaction_; }
  const ISC_QUAD& BlobID() const { return blob_id_; }
  BlobStreamMode Mode() const { return mode_; }
  int32_t CharSet() const { return char_set_; }
  int32_t BlobSubType() const { return blob_sub_type_; }
  int32_t BlobSize() const { return blob_size_; }
  int32_t OldBlobSize() const { return old_blob_size_; }
  const char* Body() const { return body_.get(); }
  const char* OldBody() const { return old_body_.get(); }
  int32_t SegmentCount() const { return segment_count_; }
  int32_t MaxSegmentSize() const { return max_segment_size_; }
  int16_t BlobType() const { return blob_type_; }
  bool Modified() const { return modified_; }
  bool LoadedFromSwap() const { return loaded_from_swap_; }
  int32_t FieldNo() const { return field_no_; }
  int32_t IndexInList() const { return index_in_list_; }
  const std::string& TableName() const { return table_name_; }
  const std::string& FieldName() const { return field_name_; }
  const dbclient::TDynArray& KeyValues() const { return *key_values_; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, runtime::TSeekOrigin origin) override;
  // Keeps the first bytes of the body; the position stays.
  void SetSize(int64_t size) override;

  // The whole body; a text blob (subtype 1) is decoded from UTF-8 when the
  // database converts UTF-8 and the blob's character set (or, without one,
  // the connection's) is a UTF-8 set.
  std::string AsString();
  // Empties the target and writes the body to it, with the swap-file header
  // when asked. An empty body writes nothing, not even a header.
  void SaveToStream(runtime::TStream& target, bool with_header);
  // With a header: true when the source is the swap file of this blob of
  // this row; the body is then read from it. Without: the body becomes the
  // source's whole contents.
  bool LoadFromStream(runtime::TStream& source, bool with_header);
  bool LoadFromSwapFile(const std::string& file_name, bool with_header);
  void SaveToSwapFile(const std::string& file_name, bool with_header);
  // The swap file's path; empty when its folder is missing (and could not be
  // created when `create_folders` is asked for).
  std::string SwapFileName(bool create_folders);
  // The key values' texts joined by "_".
  std::string KeyValuesText() const;

  // Closes an open blob; a failure is raised and the handle kept.
  void CloseBlob();

 private:
  void CheckReadable() const;
  void CheckWritable() const;
  void CheckConnectionForReading() const;
  ISC_STATUS CheckStatus(ISC_STATUS status, bool raise);
  void EnsureLoaded();
  void LoadBlob();
  bool LoadFromSwap();
  void ReadBlobInfo();
  void ResetToEmpty();
  void Truncate();
  void KeepOldBody();
  void SaveToSwap();
  void SetBodySize(int32_t size);
  void CloseQuietly();
  dbclient::IClientLibrary& Library() const;
  isc_db_handle* DatabaseHandleAddress() const;
  isc_tr_handle* TransactionHandleAddress() const;

  TVdSqlDatabase* database_ = nullptr;
  TVdSqlTransaction* transaction_ = nullptr;
  ISC_QUAD blob_id_{};
  int32_t max_segment_size_ = 0;
  int32_t segment_count_ = 0;
  int32_t blob_size_ = 0;
  int32_t old_blob_size_ = 0;
  int16_t blob_type_ = 0;
  int32_t blob_sub_type_ = 0;
  dbclient::HeapBlock body_;
  dbclient::HeapBlock old_body_;
  bool body_loaded_ = false;
  isc_blob_handle blob_handle_ = 0;
  BlobStreamMode mode_ = BlobStreamMode::ReadOnly;
  bool modified_ = false;
  int64_t position_ = 0;
  TBlobStreamList* stream_list_ = nullptr;
  int32_t index_in_list_ = -1;
  int32_t field_no_ = -1;
  bool old_body_pending_ = true;
  std::string table_name_;
  std::string field_name_;
  std::string error_name_ = "BlobStream";
  std::shared_ptr<const dbclient::TDynArray> key_values_;
  bool loaded_from_swap_ = false;
  bool is_client_blob_ = false;
  int32_t char_set_ = -1;
  // The swap file that the last load tested (the events may rename it).
  std::string swap_probe_name_;
};

}  // namespace sqllayer
