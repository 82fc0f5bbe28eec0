#pragma once
// The collectors of cached metadata: tables, datasets, stored procedures and
// error messages. Each guards its lists with its own lock (a multi-reader
// single-writer lock for tables and error messages). Objects a list owns are
// held as std::shared_ptr in its objects and freed with the list. This build
// fills none of them: they stay empty from start-up to exit.
#include <mutex>
#include <shared_mutex>

#include "runtime/component.h"
#include "runtime/string_list.h"

namespace sqllayer {

// Two sorted lists that accept duplicates; the second owns its objects.
class TVdTableInfoCollect : public runtime::TComponent {
 public:
  explicit TVdTableInfoCollect(runtime::TComponent* owner = nullptr);
  // Empties the lists while holding the lock for writing.
  ~TVdTableInfoCollect() override;

  std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock(lock_); }
  std::unique_lock<std::shared_mutex> WriteLock() const { return std::unique_lock(lock_); }
  const runtime::TStringList& Names() const { return names_; }
  const runtime::TStringList& Infos() const { return infos_; }

 private:
  mutable std::shared_mutex lock_;
  runtime::TStringList names_;
  runtime::TStringList infos_;
};

// A sorted list that accepts duplicates and owns its objects.
class TpDataSetInfoCollect {
 public:
  TpDataSetInfoCollect();
  // Empties the list while holding the lock.
  ~TpDataSetInfoCollect();

  const runtime::TStringList& Infos() const { return infos_; }

 private:
  std::mutex lock_;
  runtime::TStringList infos_;
};

// A sorted list that ignores duplicates, and a plain list.
class TpStoredProcCollect {
 public:
  TpStoredProcCollect();

  const runtime::TStringList& Procedures() const { return procedures_; }
  const runtime::TStringList& Names() const { return names_; }

 private:
  runtime::TStringList procedures_;
  runtime::TStringList names_;
};

// A sorted list that ignores duplicates, whose objects are string lists
// owning their objects in turn, and a validated flag.
class TpErrorMessagesCollect {
 public:
  TpErrorMessagesCollect();
  // Empties the lists while holding the lock for writing.
  ~TpErrorMessagesCollect();

  std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock(lock_); }
  std::unique_lock<std::shared_mutex> WriteLock() const { return std::unique_lock(lock_); }
  const runtime::TStringList& Messages() const { return messages_; }
  bool Validated() const { return validated_; }

 private:
  mutable std::shared_mutex lock_;
  runtime::TStringList messages_;
  bool validated_ = false;
};

}  // namespace sqllayer
