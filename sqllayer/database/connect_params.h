#pragma once
// The connection settings of a database, as its DBParams give them.
#include <string>

namespace sqllayer {

class TFIBSqlDatabase;

class TConnectParams {
 public:
  explicit TConnectParams(const TFIBSqlDatabase* owner) : owner_(owner) {}

  // The lc_ctype parameter of the owning database; empty without an owner.
  std::string CharSetName() const;

 private:
  const TFIBSqlDatabase* owner_;
};

}  // namespace sqllayer
