#pragma once
// A field: one column of a dataset row. The dataset holds the stored value;
// the field reads and writes it only through GetData and SetData, in its
// native format (DataSize bytes), and converts it for the As* accessors.
// Accessors a field type does not offer raise
// "Cannot access field '<name>' as type <type>".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/bcd.h"
#include "runtime/component.h"
#include "runtime/currency.h"
#include "runtime/data/record_layout.h"
#include "runtime/field_type.h"
#include "runtime/variant.h"

namespace runtime {

class TDataSet;

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

class TField : public TComponent {
 public:
  TField(TComponent* owner, TFieldType data_type);
  ~TField() override;

  TFieldType DataType() const { return data_type_; }
  TDataSet* DataSet() const { return data_set_; }
  // Adds the field to the dataset's fields (and removes it from the former).
  virtual void SetDataSet(TDataSet* data_set);

  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(std::string name) { field_name_ = std::move(name); }
  // The display label, or the field name when there is none.
  const std::string& DisplayName() const;
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
  // 1-based column of the dataset's field definitions; 0 when unbound.
  int FieldNo() const { return field_no_; }
  void SetFieldNo(int field_no) { field_no_ = field_no; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind) { field_kind_ = kind; }
  bool Calculated() const { return field_kind_ == fkCalculated; }

  TDataSet* LookupDataSet() const { return lookup_data_set_; }
  void SetLookupDataSet(TDataSet* data_set) { lookup_data_set_ = data_set; }
  const std::string& LookupResultField() const { return lookup_result_field_; }
  void SetLookupResultField(std::string name) { lookup_result_field_ = std::move(name); }

  // Called with the field before a new value is stored; it may raise.
  std::function<void(TField&)> OnValidate;

  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string format) { display_format_ = std::move(format); }
  const std::string& EditFormat() const { return edit_format_; }
  void SetEditFormat(std::string format) { edit_format_ = std::move(format); }

  int Size() const { return size_; }
  void SetSize(int size);
  // Refuses a size the field type cannot have; the base takes only 0.
  virtual void CheckTypeSize(int size) const;
  // Bytes of the native value.
  virtual int DataSize() const = 0;

  // Copies the stored value into `buffer` (when given); false when null.
  bool GetData(void* buffer) const;
  // The stored value in place, for fields whose dataset keeps their native
  // format unchanged (see TDataSet::StoredBytes); nullopt when null.
  // Defined with TDataSet (runtime/data/data_set.h).
  inline std::optional<std::string_view> StoredBytes() const;
  // Hands `buffer` to the dataset; nullptr makes the field null.
  void SetData(const void* buffer);
  virtual bool IsNull() const;
  // Makes data and internally calculated fields null.
  virtual void Clear();

  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual int32_t AsInteger() const;
  virtual void SetAsInteger(int32_t value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual Currency AsCurrency() const;
  virtual void SetAsCurrency(Currency value);
  virtual TBcd AsBCD() const;
  virtual void SetAsBCD(const TBcd& value);
  virtual Variant AsVariant() const;
  // Null clears the field; other variants go to the typed setter.
  virtual void SetAsVariant(const Variant& value);

  // Text for display (`display_text`) or for editing; by default AsString.
  virtual std::string GetText(bool display_text) const;
  // Takes the value of `source`; a null source clears this field.
  virtual void Assign(const TField& source);

 protected:
  virtual void SetVarValue(const Variant& value);
  [[noreturn]] void AccessError(const char* type_name) const;
  // "<value> is not a valid value for field '<DisplayName>'. The allowed
  // range is <min> to <max>"
  [[noreturn]] void RangeError(long double value, long double min, long double max) const;
  std::string RangeErrorText(long double value, long double min, long double max) const;
  // The same with the numbers' own texts, for values that 15 digits would
  // show as one of the bounds.
  std::string RangeErrorText(const std::string& value, const std::string& min, const std::string& max) const;

 private:
  friend class TDataSet;

  TFieldType data_type_;
  TDataSet* data_set_ = nullptr;
  std::string field_name_;
  std::string display_label_;
  int field_no_ = 0;
  TFieldKind field_kind_ = fkData;
  TDataSet* lookup_data_set_ = nullptr;
  std::string lookup_result_field_;
  std::string display_format_;
  std::string edit_format_;
  int size_ = 0;
  // The field's slot in its dataset's records (its place in Fields), and
  // where that slot's value lies in the current layout.
  int record_slot_ = -1;
  TSlotPlace record_place_;
};

}  // namespace runtime
