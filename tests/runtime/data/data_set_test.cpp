// The in-memory dataset: rows kept through Insert, Edit, Post and Cancel,
// the old value of an edited row, binding of data fields to their columns,
// the states in which a field may be written, and rows that keep their
// values while fields join, leave or grow around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/blob_fields.h"
#include "runtime/data/data_set.h"
#include "runtime/data/field_error.h"
#include "runtime/data/integer_field.h"
#include "runtime/data/string_field.h"

namespace runtime {
namespace {

class DataSetTest : public ::testing::Test {
 protected:
  DataSetTest() {
    data_set_.FieldDefs() = {{"ID", ftInteger, 0}, {"NAME", ftString, 10}};
    id_.SetFieldName("ID");
    name_.SetFieldName("NAME");
    name_.SetSize(10);
    id_.SetDataSet(&data_set_);
    name_.SetDataSet(&data_set_);
  }

  void AddRow(int32_t id, const std::string& name) {
    data_set_.Insert();
    id_.SetAsInteger(id);
    name_.SetAsString(name);
    data_set_.Post();
  }

  // Every row as "<id>/<name>", or "-" for a null value, in row order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (data_set_.First(); !data_set_.Eof(); data_set_.Next()) {
      rows.push_back((id_.IsNull() ? "-" : id_.AsString()) + "/" + (name_.IsNull() ? "-" : name_.AsString()));
    }
    return rows;
  }

  TDataSet data_set_;
  TIntegerField id_;
  TStringField name_;
};

TEST_F(DataSetTest, OpensBindsFieldsToTheirColumns) {
  EXPECT_FALSE(data_set_.Active());
  EXPECT_EQ(data_set_.State(), dsInactive);
  data_set_.Open();
  EXPECT_EQ(data_set_.State(), dsBrowse);
  EXPECT_EQ(id_.FieldNo(), 1);
  EXPECT_EQ(name_.FieldNo(), 2);
  EXPECT_TRUE(data_set_.IsEmpty());
  EXPECT_TRUE(id_.IsNull());
  data_set_.Close();
  EXPECT_EQ(id_.FieldNo(), 0);
}

TEST_F(DataSetTest, DataFieldWithoutColumnIsRefusedOnOpen) {
  TIntegerField stray;
  stray.SetFieldName("MISSING");
  stray.SetDataSet(&data_set_);
  try {
    data_set_.Open();
    FAIL() << "opened";
  } catch (const EFieldError& error) {
    EXPECT_STREQ(error.what(), "Field 'MISSING' not found");
  }
}

TEST_F(DataSetTest, InsertEditPostAndCancelKeepOrRestoreTheRow) {
  data_set_.Open();
  AddRow(7, "seven");
  EXPECT_FALSE(data_set_.IsEmpty());
  EXPECT_EQ(id_.AsInteger(), 7);
  EXPECT_EQ(name_.AsString(), "seven");

  data_set_.Edit();
  EXPECT_EQ(data_set_.State(), dsEdit);
  id_.SetAsInteger(8);
  EXPECT_EQ(id_.AsInteger(), 8);
  data_set_.Cancel();
  EXPECT_EQ(data_set_.State(), dsBrowse);
  EXPECT_EQ(id_.AsInteger(), 7);

  data_set_.Edit();
  id_.Clear();
  data_set_.Post();
  EXPECT_TRUE(id_.IsNull());
  EXPECT_EQ(name_.AsString(), "seven");
  EXPECT_EQ(data_set_.RecordCount(), 1);
}

TEST_F(DataSetTest, OldValueStateReadsTheRowBeforeEditing) {
  data_set_.Open();
  AddRow(7, "seven");
  data_set_.Edit();
  id_.SetAsInteger(9);
  const TDataSetState previous = data_set_.SetTempState(dsOldValue);
  EXPECT_EQ(data_set_.State(), dsOldValue);
  EXPECT_EQ(id_.AsInteger(), 7);
  data_set_.RestoreState(previous);
  EXPECT_EQ(id_.AsInteger(), 9);
  data_set_.Cancel();

  data_set_.Insert();
  id_.SetAsInteger(1);
  data_set_.SetTempState(dsOldValue);
  EXPECT_TRUE(id_.IsNull());
  data_set_.RestoreState(dsInsert);
  data_set_.Cancel();
  EXPECT_EQ(data_set_.RecordCount(), 1);
}

TEST_F(DataSetTest, DataFieldsAreWrittenOnlyWhileEditing) {
  EXPECT_THROW(data_set_.Insert(), EFieldError);
  data_set_.Open();
  AddRow(7, "seven");
  try {
    id_.SetAsInteger(1);
    FAIL() << "written while browsing";
  } catch (const EFieldError& error) {
    EXPECT_STREQ(error.what(), "Dataset not in edit or insert mode");
  }
  data_set_.Edit();
  EXPECT_THROW(data_set_.Insert(), EFieldError);
}

TEST_F(DataSetTest, CalculatedFieldsAreWrittenInAnyStateButClearedOnlyByTheirKind) {
  TIntegerField calculated;
  calculated.SetFieldName("CALC");
  calculated.SetFieldKind(fkCalculated);
  calculated.SetDataSet(&data_set_);
  data_set_.Open();
  AddRow(1, "one");
  calculated.SetAsInteger(5);
  EXPECT_EQ(calculated.AsInteger(), 5);
  calculated.Clear();
  EXPECT_EQ(calculated.AsInteger(), 5);
  calculated.SetAsVariant(Variant::Null());
  EXPECT_EQ(calculated.AsInteger(), 5);
}

TEST_F(DataSetTest, RowsKeepTheirValuesWhileFieldsComeGoAndGrow) {
  data_set_.Open();
  AddRow(3, "three");
  AddRow(2, "");
  AddRow(1, "one");
  data_set_.First();
  data_set_.Edit();
  name_.Clear();
  data_set_.Post();
  const std::vector<std::string> rows = {"1/-", "2/", "3/three"};
  ASSERT_EQ(Rows(), rows);

  // A field joining and leaving the dataset, also while a row is edited.
  const std::string long_text(100000, 'm');
  TMemoField memo;
  memo.SetFieldName("MEMO");
  memo.SetFieldKind(fkCalculated);
  memo.SetDataSet(&data_set_);
  EXPECT_EQ(Rows(), rows);
  data_set_.First();
  EXPECT_TRUE(memo.IsNull());
  memo.SetAsString(long_text);
  data_set_.Edit();
  TIntegerField extra;
  extra.SetFieldName("EXTRA");
  extra.SetFieldKind(fkCalculated);
  extra.SetDataSet(&data_set_);
  EXPECT_TRUE(extra.IsNull());
  extra.SetAsInteger(5);
  EXPECT_EQ(memo.AsString(), long_text);
  data_set_.Post();
  EXPECT_EQ(extra.AsInteger(), 5);
  extra.SetDataSet(nullptr);
  EXPECT_EQ(memo.AsString(), long_text);
  EXPECT_EQ(Rows(), rows);
  data_set_.First();
  data_set_.Next();
  data_set_.Next();
  data_set_.Edit();
  memo.SetDataSet(nullptr);
  name_.SetAsString("four");
  data_set_.Post();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1/-", "2/", "3/four"}));

  // Values longer than any stored before, written after the field grew
  // (the last one too long for a slot in the record), while the old value
  // of the row and the other rows stay as they were.
  name_.SetSize(40);
  data_set_.First();
  data_set_.Next();
  data_set_.Edit();
  name_.SetAsString(std::string(40, 'v'));
  name_.SetSize(300);
  const std::string wide(300, 'w');
  name_.SetAsString(wide);
  data_set_.SetTempState(dsOldValue);
  EXPECT_EQ(name_.AsString(), "");
  EXPECT_FALSE(name_.IsNull());
  data_set_.RestoreState(dsEdit);
  EXPECT_EQ(name_.AsString(), wide);
  data_set_.Post();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1/-", "2/" + wide, "3/four"}));

  // A value stored before the field shrank reads cut to the new size.
  name_.SetSize(3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1/-", "2/www", "3/fou"}));
}

}  // namespace
}  // namespace runtime
