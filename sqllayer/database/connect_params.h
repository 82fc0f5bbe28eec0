#pragma once
// The connection settings of a database, as its DBParams give them.
#include <string>

namespace sqllayer {

class TVdSqlDatabase;

class TConnectParams {
 public:
  explicit TConnectParams(const TVdSqlDatabase* owner) : owner_(owner) {}

  // The lc_ctype parameter of the owning database; empty without an owner.
  std::string CharSetName() const;

 private:
  const TVdSqlDatabase* owner_;
};

}  // namespace sqllayer
