#include "runtime/data/record_layout.h"

namespace runtime {

TRecordLayout::TRecordLayout(const std::vector<TSlotKind>& kinds) {
  for (const TSlotKind& kind : kinds) {
    if (kind.Blob) {
      slots_.push_back({kind, blob_count_++});
    } else {
      slots_.push_back({kind, record_size_});
      record_size_ += kHeader + kind.Width;
    }
  }
}

TRecord TRecordLayout::Blank() const {
  TRecord record{std::vector<char>(record_size_, '\0'), std::vector<TStoredValue>(blob_count_)};
  for (const Place& place : slots_) {
    if (!place.Kind.Blob) std::memcpy(record.Bytes.data() + place.Index, &kNull, sizeof kNull);
  }
  return record;
}

bool TRecordLayout::Fits(int slot, std::size_t size) const {
  const TSlotKind& kind = Kind(slot);
  return kind.Blob || size <= kind.Width;
}

void TRecordLayout::Write(char* bytes, TStoredValue* blobs, int slot, TStoredBytes value) const {
  const Place& place = slots_[static_cast<std::size_t>(slot)];
  if (place.Kind.Blob) {
    if (value) {
      blobs[place.Index].emplace(*value);
    } else {
      blobs[place.Index].reset();
    }
    return;
  }
  char* header = bytes + place.Index;
  const uint32_t length = value ? static_cast<uint32_t>(value->size()) : kNull;
  std::memcpy(header, &length, sizeof length);
  char* data = header + kHeader;
  const std::size_t used = value ? value->size() : 0;
  if (used > 0) std::memcpy(data, value->data(), used);
  std::memset(data + used, 0, place.Kind.Width - used);
}

TRecord ConvertRecord(const TRecordLayout& from, TRecordView record, const TRecordLayout& to,
                      const std::vector<int>& sources) {
  TRecord converted = to.Blank();
  for (int slot = 0; slot < to.SlotCount(); ++slot) {
    const int source = sources[static_cast<std::size_t>(slot)];
    if (source < 0) continue;
    to.Write(converted.Bytes.data(), converted.Blobs.data(), slot, from.Read(record, source));
  }
  return converted;
}

}  // namespace runtime
