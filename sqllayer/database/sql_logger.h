#pragma once
// Hooks that an application may give a database: a logger of statement
// events and a sink of statement statistics. The layer ships no
// implementation of either; both stay empty unless an application sets them.
#include <string>

namespace sqllayer {

class ISQLLogger {
 public:
  virtual ~ISQLLogger() = default;
  // One statement event: the raising component's dotted name, the stage label
  // ("Prepare:", "Error on Prepare:"), the SQL text, and a reserved 0.
  virtual void LogStatementEvent(const std::string& component_name, const std::string& stage,
                                 const std::string& sql_text, int reserved) = 0;
};

class ISqlStatistics {
 public:
  virtual ~ISqlStatistics() = default;
  virtual void IncrementValue(const std::string& sql_text, const std::string& key) = 0;
  virtual void SetTextValue(const std::string& sql_text, const std::string& key,
                            const std::string& value) = 0;
  virtual bool IsGathering() = 0;
};

}  // namespace sqllayer
