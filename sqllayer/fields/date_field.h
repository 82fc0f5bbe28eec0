#pragma once
// The layer's date field: the base date field as it is (native value: the
// 32-bit day number of the time stamp).
#include "runtime/data/date_time_fields.h"

namespace sqllayer {

class TVdDateField : public runtime::TDateField {
 public:
  explicit TVdDateField(runtime::TComponent* owner = nullptr) : runtime::TDateField(owner) {}
};

}  // namespace sqllayer
