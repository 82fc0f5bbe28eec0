#pragma once
// TVdXSQLDA: one descriptor area of a query, the client library's XSQLDA
// (header plus one XSQLVAR per column or parameter) with a TVdXSQLVAR beside
// each record and three sorted name lists that ignore ASCII case: Names
// (every registered name, object = index), SameNames (in a parameter area
// every occurrence of a name that occurs more than once) and NameCache (names
// looked up by FindByName, object = the descriptor found). Registering and
// looking up n names costs n log n: the lists are sorted when handed out.
//
// Capacity only grows: SetCount keeps surplus records, buffers and
// descriptors for reuse and forgets all names. Initialize runs after the
// server described the records: it records the described attributes, names
// unnamed columns uniquely (F_1, ID1 ...) and allocates every record's data
// buffer and indicator, which the area owns and frees.
#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/grow_buffer.h"
#include "runtime/string_list.h"
#include "sqllayer/statement/name_list.h"

namespace sqllayer {

class TVdSqlQuery;
class TVdXSQLVAR;

class TVdXSQLDA {
 public:
  explicit TVdXSQLDA(bool is_param_area);
  ~TVdXSQLDA();
  TVdXSQLDA(const TVdXSQLDA&) = delete;
  TVdXSQLDA& operator=(const TVdXSQLDA&) = delete;

  // The byte size of an XSQLDA of n records (written in parentheses because
  // the client header defines a macro of that name).
  static uint32_t(XSQLDA_LENGTH)(int32_t n);

  void SetCount(int32_t count);
  // Client error 23 outside 0 to Count - 1.
  TVdXSQLVAR& Var(int32_t index);
  // The descriptor of that name or null; a name in double quotes is searched
  // as written between them, any other as the database's rules say.
  TVdXSQLVAR* FindByName(const std::string& name);
  TVdXSQLVAR* ByName(const std::string& name) { return FindByName(name); }
  void AddName(const std::string& name, int32_t index, bool as_is);
  // Client error 30 for a record of a type the layer does not know.
  void Initialize();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool IsParamArea() const { return is_param_area_; }
  TVdSqlQuery* Query() const { return query_; }
  void SetQuery(TVdSqlQuery* query) { query_ = query; }
  runtime::TStringList& Names() { return names_.Sorted(); }
  runtime::TStringList& SameNames() { return same_names_.Sorted(); }
  runtime::TStringList& NameCache() { return name_cache_.Sorted(); }
  // The XSQLDA handed to the client library; null while Capacity is 0.
  XSQLDA* AsXSQLDA() { return reinterpret_cast<XSQLDA*>(buffer_.get()); }

 private:
  std::string SearchName(const std::string& name) const;
  std::string UniqueColumnName(const std::string& name);

  TNameList same_names_{runtime::TDuplicates::dupAccept};
  TNameList name_cache_{runtime::TDuplicates::dupIgnore};
  int32_t count_ = 0;
  TNameList names_{runtime::TDuplicates::dupAccept};
  TVdSqlQuery* query_ = nullptr;
  int32_t capacity_ = 0;
  dbclient::HeapBlock buffer_;
  std::vector<std::unique_ptr<TVdXSQLVAR>> vars_;
  bool is_param_area_;
};

}  // namespace sqllayer
