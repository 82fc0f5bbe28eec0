/*
 * Presents a blob field as a stream whose body is loaded whole into a heap block on first use,
 * then read, written, sought and resized in memory, with modified_ marking changes. Loading opens
 * the blob through the database's handles, optionally asks the server to convert subtypes above 1
 * to text, reads the body and applies the decode filter. When swap settings allow, a body saved
 * earlier under a file named from table, field and key values is read from disk instead, and a
 * body freshly read from the server is written there. A stream given a list registers itself by
 * index and leaves it on destruction by swapping with the last entry.
 */
#include "sqllayer/blob/blob_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "runtime/file_stream.h"
#include "runtime/utf_text.h"
#include "sqllayer/blob/blob_routines.h"
#include "sqllayer/blob/swap_file_lock.h"
#include "sqllayer/blob/swap_path_part.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/database/sql_transaction.h"

namespace sqllayer {

namespace {

// A swap file starts with these 13 bytes, followed by version, blob id, stored size, key count and
// three length-prefixed texts.
constexpr char kSwapSignature[] = "VDK$BLOB_BODY";
constexpr int64_t kSwapSignatureLength = 13;
constexpr int32_t kSwapVersion = 1;

// Writes little-endian whatever the host order: byte i holds bits 8i to 8i+7, so 1 becomes 01 00
// 00 00.
void WriteInt32(runtime::TStream& target, int32_t value) {
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
  target.WriteBuffer(bytes, 4);
}

void WriteText(runtime::TStream& target, const std::string& text) {
  WriteInt32(target, static_cast<int32_t>(text.size()));
  target.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// A short read returns false, so a truncated header fails the swap check.
bool ReadInt32(runtime::TStream& source, int32_t& value) {
  unsigned char bytes[4];
  if (source.Read(bytes, 4) != 4) return false;
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  value = static_cast<int32_t>(word);
  return true;
}

// True when the source holds `expected` as a length and its bytes.
bool ReadTextEqual(runtime::TStream& source, const std::string& expected) {
  int32_t length = 0;
  // A length that differs from the expected one rejects before any text is read.
  if (!ReadInt32(source, length) || length != static_cast<int32_t>(expected.size())) return false;
  std::string text(expected.size(), '\0');
  return source.Read(text.data(), length) == length && text == expected;
}

// High word first, the order LoadFromStream reads them back.
void WriteId(runtime::TStream& target, const ISC_QUAD& id) {
  WriteInt32(target, id.gds_quad_high);
  WriteInt32(target, static_cast<int32_t>(id.gds_quad_low));
}

}  // namespace

bool BlobIdsEqual(const ISC_QUAD& a, const ISC_QUAD& b) {
  return a.gds_quad_high == b.gds_quad_high && a.gds_quad_low == b.gds_quad_low;
}

// A null key list becomes TDynArray(1), a list of one value.
TVdBlobStream::TVdBlobStream(int32_t field_no, TBlobStreamList* stream_list, std::string table_name,
                               std::string field_name, std::shared_ptr<const dbclient::TDynArray> key_values)
    : stream_list_(stream_list),
      field_no_(field_no),
      table_name_(std::move(table_name)),
      field_name_(std::move(field_name)),
      key_values_(key_values ? std::move(key_values)
                             : std::make_shared<const dbclient::TDynArray>(dbclient::TDynArray(1))) {
  if (stream_list_ != nullptr) {
    stream_list_->push_back(this);
    // The slot is recorded so the destructor can leave the list without searching it.
    index_in_list_ = static_cast<int32_t>(stream_list_->size() - 1);
  }
}

// A detached stream: field -1, no list and no names.
TVdBlobStream::TVdBlobStream() : TVdBlobStream(-1, nullptr, "", "") {}

TVdBlobStream::~TVdBlobStream() {
  CloseQuietly();
  if (stream_list_ != nullptr && !stream_list_->empty()) {
    TVdBlobStream* last = stream_list_->back();
    // Swap-remove: the last stream moves into this slot and takes its index, then the tail is
    // dropped, so list order is not kept.
    if (last != this) {
      (*stream_list_)[static_cast<std::size_t>(index_in_list_)] = last;
      last->index_in_list_ = index_in_list_;
    }
    stream_list_->pop_back();
  }
}

// Each setter clears body_loaded_, so the next access reloads with the new setting.
void TVdBlobStream::SetBlobID(const ISC_QUAD& blob_id) {
  blob_id_ = blob_id;
  body_loaded_ = false;
}

void TVdBlobStream::SetDatabase(TVdSqlDatabase* database) {
  database_ = database;
  body_loaded_ = false;
}

void TVdBlobStream::SetTransaction(TVdSqlTransaction* transaction) {
  transaction_ = transaction;
  body_loaded_ = false;
}

void TVdBlobStream::SetMode(BlobStreamMode mode) {
  mode_ = mode;
  body_loaded_ = false;
}

dbclient::IClientLibrary& TVdBlobStream::Library() const { return database_->GetClientLibrary(); }

isc_db_handle* TVdBlobStream::DatabaseHandleAddress() const {
  // Null unless the database is attached; CheckConnectionForReading turns null into a client
  // error.
  return database_ != nullptr && database_->IsAttached() ? database_->DBHandleAddress() : nullptr;
}

isc_tr_handle* TVdBlobStream::TransactionHandleAddress() const {
  return transaction_ != nullptr && transaction_->IsStarted() ? transaction_->TRHandleAddress() : nullptr;
}

void TVdBlobStream::CheckReadable() const {
  if (mode_ == BlobStreamMode::WriteOnly) dbclient::RaiseClientError(35);
}

void TVdBlobStream::CheckWritable() const {
  // Client blobs stay writable even in read-only mode.
  if (mode_ == BlobStreamMode::ReadOnly && !is_client_blob_) dbclient::RaiseClientError(36);
}

void TVdBlobStream::CheckConnectionForReading() const {
  // Raises error 21 or 22 when no database or transaction is set, and 12 or 15 when one is set but
  // not attached or started, each naming error_name_.
  if (DatabaseHandleAddress() == nullptr) dbclient::RaiseClientError(database_ == nullptr ? 21 : 12, {error_name_});
  if (TransactionHandleAddress() == nullptr) {
    dbclient::RaiseClientError(transaction_ == nullptr ? 22 : 15, {error_name_});
  }
}

ISC_STATUS TVdBlobStream::CheckStatus(ISC_STATUS status, bool raise) {
  // With a transaction set, it decides how the status is handled.
  if (transaction_ != nullptr) return transaction_->CheckTransactionCall(status, raise);
  if (raise && status != 0) dbclient::RaiseStatusError(Library(), nullptr);
  return status;
}

void TVdBlobStream::EnsureLoaded() {
  // Loads at most once until a setter or CloseBlob clears the flag.
  if (body_loaded_) return;
  if (is_client_blob_) {
    body_loaded_ = true;
    return;
  }
  const bool zero_id = blob_id_.gds_quad_high == 0 && blob_id_.gds_quad_low == 0;
  // Write-only streams, and read-write ones with a zero id, start empty without touching the
  // server; all others are read.
  if (mode_ == BlobStreamMode::WriteOnly || (mode_ == BlobStreamMode::ReadWrite && zero_id)) {
    ResetToEmpty();
  } else {
    LoadBlob();
    // LoadBlob set the flag for a body read from swap, and that body is not saved back.
    if (body_loaded_) return;  // served from its swap file
  }
  body_loaded_ = true;
  SaveToSwap();
}

void TVdBlobStream::ResetToEmpty() {
  CheckWritable();
  // A zero id marks a blob not yet stored, which SaveToSwap then skips.
  blob_id_ = ISC_QUAD{};
  Truncate();
}

void TVdBlobStream::Truncate() {
  modified_ = true;
  // A pending old body moves into old_body_ instead of being freed; otherwise the body shrinks to
  // 0.
  if (old_body_pending_) {
    KeepOldBody();
  } else {
    SetBodySize(0);
  }
}

void TVdBlobStream::KeepOldBody() {
  old_body_ = std::move(body_);
  old_blob_size_ = blob_size_;
  blob_size_ = 0;
  old_body_pending_ = false;
}

void TVdBlobStream::SetBodySize(int32_t size) {
  // Resizes the block from the current size to the new one.
  dbclient::GrowBuffer(body_, static_cast<uint32_t>(blob_size_), static_cast<uint32_t>(size));
  blob_size_ = size;
}

void TVdBlobStream::LoadBlob() {
  CheckReadable();
  CheckConnectionForReading();
  dbclient::IClientLibrary& library = Library();
  ISC_STATUS status;
  // For subtypes above 1 with text conversion on, the parameter buffer asks the server to filter
  // from that subtype to text; each item is a code, a length of 1 and a value.
  if (blob_sub_type_ > 1 && database_->ConvertBlobsToText()) {
    const char bpb[] = {isc_bpb_version1, isc_bpb_source_type, 1, static_cast<char>(blob_sub_type_),
                        isc_bpb_target_type, 1, isc_blob_text};
    status = library.isc_open_blob2(dbclient::CurrentStatusVector(), DatabaseHandleAddress(),
                                    TransactionHandleAddress(), &blob_handle_, &blob_id_, sizeof bpb,
                                    reinterpret_cast<const ISC_UCHAR*>(bpb));
  } else {
    status = library.isc_open_blob2(dbclient::CurrentStatusVector(), DatabaseHandleAddress(),
                                    TransactionHandleAddress(), &blob_handle_, &blob_id_, 0, nullptr);
  }
  CheckStatus(status, true);
  bool from_swap = false;
  try {
    // Sizes the body to the blob's total length before the swap check, which compares against that
    // size.
    ReadBlobInfo();
    from_swap = LoadFromSwap();
    if (!from_swap) {
      // With UTF-8 conversion on, the body is read until the blob ends and may grow past the
      // reported length; otherwise exactly the reported length is read.
      if (database_->GetUseUtf8Conversion()) {
        ReadBlobToEnd(&library, &blob_handle_, body_, blob_size_);
      } else {
        ReadBlob(&library, &blob_handle_, body_.get(), blob_size_);
      }
      database_->ApplyBlobFilter(body_, blob_size_, blob_sub_type_, false);
    }
  } catch (...) {
    CloseQuietly();
    throw;
  }
  status = library.isc_close_blob(dbclient::CurrentStatusVector(), &blob_handle_);
  if (from_swap) {
    body_loaded_ = true;
    // After a swap load, the close status goes through the database's check instead of
    // CheckStatus.
    database_->CheckDatabaseCall(status, true);
    TBlobSwapEvents& events = database_->BlobSwapEvents();
    if (events.AfterLoadBlobFromSwap) {
      events.AfterLoadBlobFromSwap(table_name_, field_name_, *key_values_, swap_probe_name_);
    }
    return;
  }
  CheckStatus(status, true);
}

void TVdBlobStream::CloseQuietly() {
  if (blob_handle_ == 0 || database_ == nullptr) return;
  try {
    CheckStatus(Library().isc_close_blob(dbclient::CurrentStatusVector(), &blob_handle_), false);
  } catch (...) {
    // Closing is the last thing done on a way out; its failure changes nothing.
  }
  // The handle is cleared even when closing failed.
  blob_handle_ = 0;
}

void TVdBlobStream::ReadBlobInfo() {
  const TBlobInfo info = GetBlobInfo(&Library(), &blob_handle_);
  segment_count_ = info.SegmentCount;
  max_segment_size_ = info.MaxSegmentSize;
  blob_type_ = info.BlobType;
  SetBodySize(info.TotalLength);
}

bool TVdBlobStream::LoadFromSwap() {
  TBlobSwapSettings& settings = database_->BlobSwapSettings();
  // No swap in design mode, with swap off, without a directory, or without a table name.
  if (database_->IsDesigning() || !settings.Enabled() || settings.GetSwapDirectory().empty() ||
      table_name_.empty()) {
    return false;
  }
  swap_probe_name_ = SwapFileName(false);
  bool can_load = true;
  TBlobSwapEvents& events = database_->BlobSwapEvents();
  if (events.BeforeLoadBlobFromSwap) {
    // The event may change the file name or veto the load.
    events.BeforeLoadBlobFromSwap(table_name_, field_name_, *key_values_, swap_probe_name_, can_load);
  }
  if (!can_load || swap_probe_name_.empty()) return false;
  if (LoadFromSwapFile(swap_probe_name_, true)) return true;
  // A probed file that failed the load is removed under the shared lock, so it is not probed
  // again.
  std::lock_guard lock(SwapFileLock);
  std::error_code ignored;
  std::filesystem::remove(swap_probe_name_, ignored);
  return false;
}

void TVdBlobStream::SaveToSwap() {
  // Nothing is saved when the body came from swap or when no database or table is known.
  if (loaded_from_swap_ || database_ == nullptr || database_->IsDesigning() || table_name_.empty()) return;
  TBlobSwapSettings& settings = database_->BlobSwapSettings();
  if (!settings.Enabled() || settings.GetSwapDirectory().empty()) return;
  // Bodies below the configured minimum and blobs whose high id word is zero are not saved.
  if (blob_size_ < settings.MinBlobSize() || blob_id_.gds_quad_high == 0) return;
  std::string name = SwapFileName(true);
  bool can_save = true;
  TBlobSwapEvents& events = database_->BlobSwapEvents();
  if (events.BeforeSaveBlobToSwap) {
    // The event receives the stream itself and may rename the file or cancel.
    events.BeforeSaveBlobToSwap(table_name_, field_name_, *key_values_, *this, name, can_save);
  }
  if (!can_save || name.empty()) return;
  SaveToSwapFile(name, true);
  if (events.AfterSaveBlobToSwap) events.AfterSaveBlobToSwap(table_name_, field_name_, *key_values_, name);
}

std::string TVdBlobStream::SwapFileName(bool create_folders) {
  if (database_ == nullptr) return {};
  const std::string directory = database_->BlobSwapSettings().GetSwapDirectory();
  if (directory.empty()) return {};
  // No separator is added after the directory; table and field each pass through SwapPathPart and
  // become one folder level.
  const std::string folder = directory + SwapPathPart(table_name_) + "/" + SwapPathPart(field_name_) + "/";
  std::error_code error;
  if (create_folders) std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return {};
  // Keys 12 and "A" name the file from SwapPathPart("12_A") plus ".blb".
  return folder + SwapPathPart(KeyValuesText()) + ".blb";
}

// Null keys add nothing but keep their separator, so keys 1, null, 3 give "1__3".
std::string TVdBlobStream::KeyValuesText() const {
  std::string text;
  for (std::size_t i = 0; i < key_values_->size(); ++i) {
    if (i > 0) text += '_';
    const runtime::Variant& value = (*key_values_)[i];
    if (!value.IsNull()) text += value.ToString();
  }
  return text;
}

void TVdBlobStream::SaveToSwapFile(const std::string& file_name, bool with_header) {
  // With a header, a stream without key values is not saved.
  if ((with_header && key_values_->empty()) || table_name_.empty()) return;
  std::lock_guard lock(SwapFileLock);
  // Writes under a temporary name carrying the process id and then renames it, so other processes
  // see either no file or a complete one.
  const std::string temporary = file_name + "." + std::to_string(::getpid()) + ".tmp";
  std::error_code ignored;
  try {
    {
      // The inner scope closes the file before the rename.
      runtime::TFileStream file(temporary, runtime::TFileMode::fmCreate);
      SaveToStream(file, with_header);
    }
    std::filesystem::rename(temporary, file_name);
  } catch (...) {
    // A swap file is only a copy: when it cannot be written there is none.
    std::filesystem::remove(temporary, ignored);
  }
}

bool TVdBlobStream::LoadFromSwapFile(const std::string& file_name, bool with_header) {
  std::lock_guard lock(SwapFileLock);
  std::error_code error;
  if (!std::filesystem::exists(file_name, error)) return false;
  bool loaded = false;
  try {
    runtime::TFileStream file(file_name, runtime::TFileMode::fmOpenRead);
    loaded = LoadFromStream(file, with_header);
  } catch (...) {
    loaded = false;
  }
  // Set only for a header load, which keeps SaveToSwap from writing the same body back.
  loaded_from_swap_ = with_header && loaded;
  return loaded;
}

void TVdBlobStream::SaveToStream(runtime::TStream& target, bool with_header) {
  CheckReadable();
  EnsureLoaded();
  // The target is cleared first, and an empty body writes nothing, not even a header.
  target.SetSize(0);
  target.SetPosition(0);
  if (blob_size_ == 0) return;
  dbclient::HeapBlock encoded;
  const char* stored = body_.get();
  int32_t stored_size = blob_size_;
  // The encode filter runs on a copy, so the body in memory stays decoded.
  if (database_ != nullptr && database_->HasBlobFilter(blob_sub_type_)) {
    dbclient::GrowBuffer(encoded, 0, static_cast<uint32_t>(blob_size_));
    std::memcpy(encoded.get(), body_.get(), static_cast<std::size_t>(blob_size_));
    database_->ApplyBlobFilter(encoded, stored_size, blob_sub_type_, true);
    stored = encoded.get();
  }
  if (with_header) {
    target.WriteBuffer(kSwapSignature, kSwapSignatureLength);
    WriteInt32(target, kSwapVersion);
    WriteId(target, blob_id_);
    WriteInt32(target, stored_size);
    WriteInt32(target, static_cast<int32_t>(key_values_->size()));
    WriteText(target, table_name_);
    WriteText(target, field_name_);
    WriteText(target, KeyValuesText());
  }
  target.WriteBuffer(stored, stored_size);
}

bool TVdBlobStream::LoadFromStream(runtime::TStream& source, bool with_header) {
  // Without a header, the whole source replaces the body and marks it modified; its size must fit
  // in 32 bits.
  if (!with_header) {
    if (!is_client_blob_) CheckWritable();
    EnsureLoaded();
    source.SetPosition(0);
    const int64_t size = source.Size();
    if (size > std::numeric_limits<int32_t>::max()) throw runtime::EStreamError("Stream read error");
    dbclient::HeapBlock body;
    dbclient::GrowBuffer(body, 0, static_cast<uint32_t>(size));
    source.ReadBuffer(body.get(), size);
    body_ = std::move(body);
    blob_size_ = static_cast<int32_t>(size);
    modified_ = true;
    return true;
  }
  // With a header, signature, version, blob id, stored size, key count, table, field and key text
  // must all match this stream; any mismatch returns false and leaves the body as it was.
  source.SetPosition(0);
  char signature[kSwapSignatureLength];
  if (source.Read(signature, kSwapSignatureLength) != kSwapSignatureLength ||
      std::memcmp(signature, kSwapSignature, kSwapSignatureLength) != 0) {
    return false;
  }
  int32_t version = 0, id_high = 0, id_low = 0, stored_size = 0, key_count = 0;
  if (!ReadInt32(source, version) || version != kSwapVersion) return false;
  if (!ReadInt32(source, id_high) || !ReadInt32(source, id_low)) return false;
  if (!BlobIdsEqual(ISC_QUAD{id_high, static_cast<ISC_ULONG>(id_low)}, blob_id_)) return false;
  // Compared with blob_size_, which ReadBlobInfo set from the server.
  if (!ReadInt32(source, stored_size) || stored_size != blob_size_) return false;
  if (!ReadInt32(source, key_count) || key_count != static_cast<int32_t>(key_values_->size())) return false;
  if (!ReadTextEqual(source, table_name_) || !ReadTextEqual(source, field_name_) ||
      !ReadTextEqual(source, KeyValuesText())) {
    return false;
  }
  dbclient::HeapBlock body;
  dbclient::GrowBuffer(body, 0, static_cast<uint32_t>(stored_size));
  // The body is replaced only after the whole stored size has been read.
  if (source.Read(body.get(), stored_size) != stored_size) return false;
  body_ = std::move(body);
  if (database_ != nullptr && database_->HasBlobFilter(blob_sub_type_)) {
    database_->ApplyBlobFilter(body_, blob_size_, blob_sub_type_, false);
  }
  return true;
}

int64_t TVdBlobStream::Read(void* buffer, int64_t count) {
  CheckReadable();
  EnsureLoaded();
  // A non-positive count or a position at or past the end gives 0.
  if (count <= 0 || position_ >= blob_size_) return 0;
  const int64_t moved = std::min<int64_t>(count, blob_size_ - position_);
  std::memcpy(buffer, body_.get() + position_, static_cast<std::size_t>(moved));
  position_ += moved;
  return moved;
}

int64_t TVdBlobStream::Write(const void* buffer, int64_t count) {
  CheckWritable();
  EnsureLoaded();
  // A pending old body is set aside before any write changes the bytes.
  if (old_body_pending_) KeepOldBody();
  // A non-positive count writes nothing and is returned as given.
  if (count <= 0) return count;
  const int64_t end = position_ + count;
  if (end > std::numeric_limits<int32_t>::max()) throw runtime::EStreamError("Stream write error");
  // Writing past the end grows the body to the write's end: size 10, position 8 and count 5 give
  // size 13.
  if (end > blob_size_) SetBodySize(static_cast<int32_t>(end));
  std::memcpy(body_.get() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  modified_ = true;
  return count;
}

int64_t TVdBlobStream::Seek(int64_t offset, runtime::TSeekOrigin origin) {
  EnsureLoaded();
  int64_t base = 0;
  if (origin == runtime::TSeekOrigin::soCurrent) base = position_;
  if (origin == runtime::TSeekOrigin::soEnd) base = blob_size_;
  // Seeking before the start throws; seeking past the end only moves the position.
  if (base + offset < 0) throw runtime::EStreamError("Stream seek error");
  position_ = base + offset;
  return position_;
}

void TVdBlobStream::SetSize(int64_t size) {
  // Resizes the body directly, without loading it first or marking it modified.
  if (size == blob_size_) return;
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) throw runtime::EStreamError("Stream write error");
  SetBodySize(static_cast<int32_t>(size));
}

std::string TVdBlobStream::AsString() {
  CheckReadable();
  EnsureLoaded();
  if (blob_size_ == 0) return {};
  // The whole body, read from its start: the position ends at its end.
  std::string text(body_.get(), static_cast<std::size_t>(blob_size_));
  position_ = blob_size_;
  // Only text blobs (subtype 1) with UTF-8 conversion on are recoded; all others return the raw
  // bytes.
  if (blob_sub_type_ != 1 || database_ == nullptr || !database_->GetUseUtf8Conversion()) return text;
  // A per-blob character set within 0..255 decides by the database's list of UTF-8 ids; otherwise
  // the connection's setting decides.
  const bool utf8 = char_set_ >= 0 && char_set_ <= 255
                        ? database_->GetUtf8CharSetIds().count(static_cast<uint8_t>(char_set_)) > 0
                        : database_->IsUtf8CharSet();
  // The system code page is UTF-8: decoding leaves well-formed text as it is
  // and replaces what is not UTF-8.
  return utf8 ? runtime::Utf16ToUtf8(runtime::Utf8ToUtf16(text)) : text;
}

void TVdBlobStream::CloseBlob() {
  // A failed close raises and leaves the handle and loaded state as they were; a successful one
  // makes the next access reload.
  if (blob_handle_ != 0 &&
      CheckStatus(Library().isc_close_blob(dbclient::CurrentStatusVector(), &blob_handle_), false) > 0) {
    dbclient::RaiseStatusError(Library(), nullptr);
  }
  blob_handle_ = 0;
  body_loaded_ = false;
}

}  // namespace sqllayer
