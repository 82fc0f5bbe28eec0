#pragma once
// A dataset row as one record: a contiguous buffer with a fixed slot per
// field, and the values of any length (blob and memo fields, and slots wider
// than kMaxSlotWidth) beside it. A fixed slot holds the value's length (or
// the null mark) and then room for the widest value it is to take,
// zero-filled beyond the value, so a value is read in place without a lookup
// or a copy. A layout says where each field's slot is; the dataset makes a
// new one when its fields change or a value no longer fits its slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// A value as stored: its bytes, or nullopt for null.
using TStoredValue = std::optional<std::string>;
// A stored value read in place; valid until the record is next written.
using TStoredBytes = std::optional<std::string_view>;

// One row read in place: its buffer and its values of any length.
struct TRecordView {
  const char* Bytes = nullptr;
  const TStoredValue* Blobs = nullptr;
};

// A row of its own (the row being edited and its old values).
struct TRecord {
  std::vector<char> Bytes;
  std::vector<TStoredValue> Blobs;
  TRecordView View() const { return {Bytes.data(), Blobs.data()}; }
};

// Wider slots live beside the buffer, so that a long text does not make
// every row as long.
constexpr std::size_t kMaxSlotWidth = 256;

// What a slot holds: any length beside the buffer (Blob, or a Width beyond
// kMaxSlotWidth), or at most Width bytes in the buffer.
struct TSlotKind {
  bool Blob = false;
  std::size_t Width = 0;
};

// Where a slot's value is: at Index in the buffer (its length first), or,
// Beside, the Index-th of the values beside it.
struct TSlotPlace {
  std::size_t Index = 0;
  bool Beside = false;
};

class TRecordLayout {
 public:
  TRecordLayout() = default;
  explicit TRecordLayout(const std::vector<TSlotKind>& kinds);

  int SlotCount() const { return static_cast<int>(slots_.size()); }
  const TSlotKind& Kind(int slot) const { return slots_[static_cast<std::size_t>(slot)].Kind; }
  const TSlotPlace& Place(int slot) const { return slots_[static_cast<std::size_t>(slot)].Where; }
  std::size_t RecordSize() const { return record_size_; }
  std::size_t BlobCount() const { return blob_count_; }

  // A record with every value null.
  TRecord Blank() const;

  // The value at `place` of a record of any layout that has a slot there.
  static TStoredBytes Read(TRecordView record, const TSlotPlace& place) {
    if (place.Beside) [[unlikely]] {
      const TStoredValue& value = record.Blobs[place.Index];
      return value ? TStoredBytes(*value) : std::nullopt;
    }
    return ReadInBuffer(record.Bytes, place);
  }
  // The value at `place` of a record's buffer, for a place not Beside.
  static TStoredBytes ReadInBuffer(const char* bytes, const TSlotPlace& place) {
    uint32_t length = 0;
    std::memcpy(&length, bytes + place.Index, sizeof length);
    if (length == kNull) return std::nullopt;
    return std::string_view(bytes + place.Index + kHeader, length);
  }

  // Whether a value of `size` bytes fits the slot.
  bool Fits(int slot, std::size_t size) const;
  // Stores `value` in the slot of `bytes` and `blobs`; it must fit.
  void Write(char* bytes, TStoredValue* blobs, int slot, TStoredBytes value) const;

 private:
  static constexpr uint32_t kNull = UINT32_MAX;
  // The length in front of each fixed slot. Slots are packed without
  // padding (values are copied in and out, never read in place as numbers),
  // so a row takes no more memory than its values and their lengths.
  static constexpr std::size_t kHeader = sizeof(uint32_t);

  struct Slot {
    TSlotKind Kind;
    TSlotPlace Where;
  };

  std::vector<Slot> slots_;
  std::size_t record_size_ = 0;
  std::size_t blob_count_ = 0;
};

// `record` of layout `from` in layout `to`: slot i of the result takes slot
// `sources[i]` of `record`, or null where that is -1.
TRecord ConvertRecord(const TRecordLayout& from, TRecordView record, const TRecordLayout& to,
                      const std::vector<int>& sources);

}  // namespace runtime
