#pragma once
// Empties a block being sent on every way out of the sending scope.
#include <string>

namespace dbclient {

class ClearOnExit {
 public:
  explicit ClearOnExit(std::string& block) : block_(block) {}
  ~ClearOnExit() { block_.clear(); }
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;

 private:
  std::string& block_;
};

}  // namespace dbclient
