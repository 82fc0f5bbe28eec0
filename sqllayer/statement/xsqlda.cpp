/*
 * A descriptor area owns a growable XSQLDA buffer and one TVdXSQLVAR wrapper per slot, and each
 * wrapper points into the buffer's sqlvar array. SetCount grows the buffer and the wrappers but
 * never shrinks them, so capacity_ is the high-water mark and count_ the number of entries in use;
 * it also empties all three name tables. AddName registers names, and so does Initialize for an
 * area that has none, taking them from the record aliases. FindByName resolves names and caches
 * each hit under the name as it was asked.
 */
#include "sqllayer/statement/xsqlda.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <cstring>
#include <optional>

#include "dbclient/vd_errors.h"
#include "dbclient/text/needs_quoting.h"
#include "dbclient/text/text_pieces.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlvar.h"
#include "sqllayer/statement/record_buffers.h"

namespace sqllayer {

namespace {

constexpr std::size_t kNameSize = sizeof(XSQLVAR::aliasname);

// A negative length reads nothing and a length beyond the field reads at most the field, cut at
// the first zero byte.
std::string NameField(const char* field, ISC_SHORT length) {
  const std::size_t limit = std::min<std::size_t>(kNameSize, static_cast<std::size_t>(std::max<ISC_SHORT>(length, 0)));
  return std::string(field, strnlen(field, limit));
}

void StoreAlias(XSQLVAR& record, const std::string& name) {
  // Longer names are truncated to the field size. The field is zeroed first so a shorter name
  // leaves no old bytes, and a name that fills the field has no terminator.
  const std::size_t length = std::min(name.size(), kNameSize);
  std::memset(record.aliasname, 0, kNameSize);
  std::memcpy(record.aliasname, name.data(), length);
  record.aliasname_length = static_cast<ISC_SHORT>(length);
}

}  // namespace

TVdXSQLDA::TVdXSQLDA(bool is_param_area) : is_param_area_(is_param_area) {}

TVdXSQLDA::~TVdXSQLDA() {
  if (!buffer_) return;
  // Every slot up to capacity_ is freed, not only the count_ in use, because a reduced count keeps
  // its records.
  for (int32_t i = 0; i < capacity_; ++i) FreeRecordBuffers(AsXSQLDA()->sqlvar[i]);
}

// The parentheses keep ibase.h's function-like macro of the same name from expanding. The size is
// the header up to sqlvar plus n records.
uint32_t(TVdXSQLDA::XSQLDA_LENGTH)(int32_t n) {
  return static_cast<uint32_t>(offsetof(XSQLDA, sqlvar) + static_cast<std::size_t>(n) * sizeof(XSQLVAR));
}

void TVdXSQLDA::SetCount(int32_t count) {
  names_.Clear();
  same_names_.Clear();
  name_cache_.Clear();
  count_ = count;
  if (count > capacity_) {
    // The old length is given as 0 when no buffer has been allocated yet.
    dbclient::GrowBuffer(buffer_, capacity_ == 0 ? 0 : (XSQLDA_LENGTH)(capacity_), (XSQLDA_LENGTH)(count));
    AsXSQLDA()->version = SQLDA_VERSION1;
    vars_.reserve(static_cast<std::size_t>(count));
    for (int32_t i = capacity_; i < count; ++i) {
      vars_.push_back(std::make_unique<TVdXSQLVAR>(*this));
      vars_.back()->SetQuery(query_);
    }
    // Every wrapper is re-pointed from slot 0, because the grown buffer may lie at a new address.
    for (int32_t i = 0; i < count; ++i) vars_[static_cast<std::size_t>(i)]->SetSqlVar(&AsXSQLDA()->sqlvar[i]);
    // As a rule every descriptor registers a name and is looked up by one.
    names_.Reserve(static_cast<std::size_t>(count));
    name_cache_.Reserve(static_cast<std::size_t>(count));
    capacity_ = count;
  }
  // An area that has never grown has no buffer to write into. SetCount(0) on a grown area keeps
  // the buffer with sqln and sqld at 0.
  if (capacity_ > 0) {
    AsXSQLDA()->sqln = static_cast<ISC_SHORT>(count);
    AsXSQLDA()->sqld = static_cast<ISC_SHORT>(count);
  }
}

TVdXSQLVAR& TVdXSQLDA::Var(int32_t index) {
  // Slots at or past count_ but below capacity_ are also refused.
  if (index < 0 || index >= count_) dbclient::RaiseClientError(23);
  return *vars_[static_cast<std::size_t>(index)];
}

void TVdXSQLDA::AddName(const std::string& name, int32_t index, bool as_is) {
  const std::string key = as_is ? name : dbclient::AsciiUpperCase(name);
  // Repeated names in a parameter area collect in same_names_. The second occurrence adds its own
  // index and the first one's, and later occurrences add only their own. For example, :A at 0, 2
  // and 5 adds 2 and 0, then 5.
  if (is_param_area_) {
    if (same_names_.Find(key) != nullptr) {
      same_names_.Add(key, index);
    } else if (const std::any* entry = names_.Find(key)) {
      const int32_t first = std::any_cast<int32_t>(*entry);
      same_names_.Add(key, index);
      same_names_.Add(key, first);
    }
  }
  names_.Add(key, index);
  TVdXSQLVAR& var = *vars_.at(static_cast<std::size_t>(index));
  var.SetName(key);
  var.SetIndex(index);
}

std::string TVdXSQLDA::SearchName(const std::string& name) const {
  // The quotes are stripped and the case kept, so "\"Ab\"" looks up Ab; a lone quote gives an
  // empty name.
  if (!name.empty() && name.front() == '"') return name.size() < 2 ? std::string() : name.substr(1, name.size() - 2);
  const TVdSqlDatabase* database = query_ == nullptr ? nullptr : query_->GetDatabase();
  if (database == nullptr || database->SQLDialect() == 1) return dbclient::AsciiUpperCase(name);
  // Otherwise the name is upper-cased only when the database upper-cases names and the name needs
  // no quoting; in every other case it is used exactly.
  if (database->UpperCaseNames() && !dbclient::NeedsQuoting(name)) return dbclient::AsciiUpperCase(name);
  return name;
}

TVdXSQLVAR* TVdXSQLDA::FindByName(const std::string& name) {
  // The cache is keyed by the name before SearchName, so each spelling of one entry is cached
  // separately; SetCount empties it.
  if (const std::any* cached = name_cache_.Find(name)) return std::any_cast<TVdXSQLVAR*>(*cached);
  TVdXSQLVAR* found = nullptr;
  if (const std::any* entry = names_.Find(SearchName(name))) found = &Var(std::any_cast<int32_t>(*entry));
  if (found == nullptr) {
    // A miss in the user area falls through to the server parameters, regenerating the server text
    // first when parameters are stale; that result is not cached here.
    if (query_ != nullptr && this == &query_->UserParams()) {
      if (query_->ParamsStale()) query_->RegenerateServerSQL();
      return query_->ServerParams().FindByName(name);
    }
    return nullptr;
  }
  name_cache_.Add(name, found);
  return found;
}

std::string TVdXSQLDA::UniqueColumnName(const std::string& name) {
  for (int k = 1;; ++k) {
    const std::string suffix = std::to_string(k);
    // The suffix replaces the name's tail only when the name would exceed the field. For example,
    // NAME gives NAME1, then NAME2 if NAME1 is taken.
    const std::string candidate = name.substr(0, kNameSize - suffix.size()) + suffix;
    if (FindByName(candidate) == nullptr) return candidate;
  }
}

void TVdXSQLDA::Initialize() {
  // Taken before the loop, so an area with any registered name keeps its names, and only an
  // unnamed area builds them from aliases.
  const bool unnamed = names_.Count() == 0;
  if (!buffer_) return;
  int32_t unnamed_counter = 0;
  for (int32_t i = 0; i < count_; ++i) {
    TVdXSQLVAR& var = *vars_[static_cast<std::size_t>(i)];
    XSQLVAR& record = AsXSQLDA()->sqlvar[i];
    const int type = record.sqltype & ~1;
    var.RecordDescription();
    if (unnamed) {
      // The system's 8-bit code page is UTF-8, so a UTF-8 alias needs no
      // conversion.
      std::string name = NameField(record.aliasname, record.aliasname_length);
      if (name.empty()) {
        // Numbering counts only the empty aliases: F_1, F_2 and so on.
        name = "F_" + std::to_string(++unnamed_counter);
        StoreAlias(record, name);
      } else if (FindByName(name) != nullptr) {
        name = UniqueColumnName(name);
        // The unique name is stored back into the alias so the record and the lookup agree.
        StoreAlias(record, name);
      }
      AddName(name, i, true);
    }
    // A user parameter that never received a value has no type yet.
    if (type != 0 || query_ == nullptr || this != &query_->UserParams()) {
      const std::optional<uint32_t> size = DescribedDataSize(record);
      if (!size) dbclient::RaiseClientError(30, {type});
      ResizeRecordData(record, *size);
    }
    // The low bit of sqltype marks a nullable record. Such a record gets an indicator set to 0,
    // and any other record has its indicator freed.
    if ((record.sqltype & 1) != 0) {
      SetRecordIndicator(record, 0);
    } else {
      FreeRecordIndicator(record);
    }
  }
}

}  // namespace sqllayer
