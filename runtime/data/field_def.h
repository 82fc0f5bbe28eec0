#pragma once
// The description of one stored column of a dataset.
#include <string>

#include "runtime/field_type.h"

namespace runtime {

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
};

}  // namespace runtime
