#pragma once
// TCacheList: the process-wide list of cached queries. It owns its entries
// and guards them with its own lock; this build adds none, so it stays empty
// from start-up to exit.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/component.h"

namespace sqllayer {

// A cached item; the list owns it.
class TCacheEntry {
 public:
  virtual ~TCacheEntry() = default;
};

class TCacheList : public runtime::TComponent {
 public:
  explicit TCacheList(runtime::TComponent* owner = nullptr);
  // Frees every entry while holding the lock.
  ~TCacheList() override;

  std::size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<TCacheEntry>> entries_;
};

}  // namespace sqllayer
