#pragma once
// The layer's dataset holding rows in memory only (it opens without a
// statement), on the data module "DataModule1", with fields added by hand.
#include <gtest/gtest.h>

#include "runtime/component.h"
#include "runtime/format_settings.h"
#include "sqllayer/dataset/sql_dataset.h"

namespace sqllayer {

class MemoryDataSet : public TVdSqlDataSet {
 public:
  using TVdSqlDataSet::TVdSqlDataSet;
  void Open() override { runtime::TDataSet::Open(); }
};

class MemoryDataSetTest : public ::testing::Test {
 protected:
  MemoryDataSetTest() : data_set_(runtime::MakeOwned<MemoryDataSet>(module_)) { module_.SetName("DataModule1"); }
  ~MemoryDataSetTest() override { runtime::FormatSettings = runtime::TFormatSettings{}; }

  // A field of the data module named `name`; a data field gets a field
  // definition and the column description `description`.
  template <class Field>
  Field& Add(const char* name, runtime::TFieldKind kind = runtime::fkData, TFieldDescription description = {}) {
    Field& field = runtime::MakeOwned<Field>(module_);
    field.SetFieldName(name);
    field.SetFieldKind(kind);
    if (kind == runtime::fkData) {
      data_set_.FieldDefs().push_back({name, field.DataType(), field.Size()});
      data_set_.FieldDescriptions().Add(description);
    }
    field.SetDataSet(&data_set_);
    return field;
  }

  void Insert() {
    data_set_.Open();
    data_set_.Insert();
  }

  runtime::TComponent module_;
  MemoryDataSet& data_set_;
};

}  // namespace sqllayer
