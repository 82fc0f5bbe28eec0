/*
 * Reads a BCD field as a text variant. With an old value asked for, a scoped guard switches the
 * field's dataset into its old-value state for the read and restores the state it had on every
 * exit, including an exception from the read.
 */
#include "dbclient/values/bcd_field_variant.h"

#include "runtime/data/data_set.h"

namespace dbclient {

namespace {

// The dataset in its old-value state for the lifetime of the object.
class OldValueState {
 public:
  // SetTempState hands back the state it replaced, which the destructor restores.
  explicit OldValueState(runtime::TDataSet& data_set)
      : data_set_(data_set), previous_(data_set.SetTempState(runtime::dsOldValue)) {}
  ~OldValueState() { data_set_.RestoreState(previous_); }
  // Copying is deleted so the restore happens exactly once.
  OldValueState(const OldValueState&) = delete;
  OldValueState& operator=(const OldValueState&) = delete;

 private:
  runtime::TDataSet& data_set_;
  runtime::TDataSetState previous_;
};

runtime::Variant ReadValue(const runtime::TBCDField& field) {
  runtime::TBcd value;
  // A false GetData means the field has no value and gives an Empty variant.
  return field.GetData(&value) ? runtime::Variant(runtime::BcdToStr(value)) : runtime::Variant();
}

}  // namespace

runtime::Variant BcdFieldToVariant(const runtime::TBCDField& field, bool old_value) {
  runtime::TDataSet* data_set = field.DataSet();
  // No switch is needed for the current value, for a field without a dataset, or when the dataset
  // is already in its old-value state.
  if (!old_value || data_set == nullptr || data_set->State() == runtime::dsOldValue) return ReadValue(field);
  OldValueState state(*data_set);
  return ReadValue(field);
}

}  // namespace dbclient
