/*
 * Maps a list of slot kinds to one record format. Each narrow slot gets a fixed place in the
 * record's byte buffer: a length header followed by its full width. Each blob or too-wide slot
 * gets an entry in the record's separate blob list. Blank, Write and ConvertRecord build and fill
 * records in that format.
 */
#include "runtime/data/record_layout.h"

namespace runtime {

TRecordLayout::TRecordLayout(const std::vector<TSlotKind>& kinds) {
  for (TSlotKind kind : kinds) {
    kind.Blob = kind.Blob || kind.Width > kMaxSlotWidth;
    if (kind.Blob) {
      slots_.push_back({kind, {blob_count_++, true}});
    } else {
      slots_.push_back({kind, {record_size_, false}});
      // Offsets follow in order: widths 4 then 8 give offsets 0 and kHeader + 4, and a record of 2
      // * kHeader + 12 bytes.
      record_size_ += kHeader + kind.Width;
    }
  }
}

TRecord TRecordLayout::Blank() const {
  TRecord record{std::vector<char>(record_size_, '\0'), std::vector<TStoredValue>(blob_count_)};
  for (const Slot& slot : slots_) {
    // The kNull length marks each inline slot null; blob entries start empty, which is null as
    // well.
    if (!slot.Where.Beside) std::memcpy(record.Bytes.data() + slot.Where.Index, &kNull, sizeof kNull);
  }
  return record;
}

bool TRecordLayout::Fits(int slot, std::size_t size) const {
  const TSlotKind& kind = Kind(slot);
  return kind.Blob || size <= kind.Width;
}

void TRecordLayout::Write(char* bytes, TStoredValue* blobs, int slot, TStoredBytes value) const {
  const Slot& place = slots_[static_cast<std::size_t>(slot)];
  if (place.Where.Beside) {
    if (value) {
      blobs[place.Where.Index].emplace(*value);
    } else {
      blobs[place.Where.Index].reset();
    }
    return;
  }
  char* header = bytes + place.Where.Index;
  const uint32_t length = value ? static_cast<uint32_t>(value->size()) : kNull;
  std::memcpy(header, &length, sizeof length);
  char* data = header + kHeader;
  const std::size_t used = value ? value->size() : 0;
  if (used > 0) std::memcpy(data, value->data(), used);
  // Zero-filling the rest of the width leaves no bytes of an earlier value behind; the value must
  // fit the width, as Fits checks.
  std::memset(data + used, 0, place.Kind.Width - used);
}

TRecord ConvertRecord(const TRecordLayout& from, TRecordView record, const TRecordLayout& to,
                      const std::vector<int>& sources) {
  // Starting from a blank record leaves null every slot whose source is negative.
  TRecord converted = to.Blank();
  for (int slot = 0; slot < to.SlotCount(); ++slot) {
    const int source = sources[static_cast<std::size_t>(slot)];
    if (source < 0) continue;
    to.Write(converted.Bytes.data(), converted.Blobs.data(), slot, TRecordLayout::Read(record, from.Place(source)));
  }
  return converted;
}

}  // namespace runtime
