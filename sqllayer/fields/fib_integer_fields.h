#pragma once
// The layer's integer fields read and write their values as Booleans too:
// a value above 0 is True (negative values are False); True stores 1, False
// stores 0. TFIBIntegerField's Clear makes the field null whatever its kind,
// calculated fields included.
#include "runtime/data/integer_field.h"

namespace sqllayer {

class TFIBIntegerField : public runtime::TIntegerField {
 public:
  explicit TFIBIntegerField(runtime::TComponent* owner = nullptr);

  bool AsBoolean() const override { return AsInteger() > 0; }
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
  void Clear() override { SetData(nullptr); }
};

class TFIBSmallIntField : public runtime::TSmallintField {
 public:
  explicit TFIBSmallIntField(runtime::TComponent* owner = nullptr);

  bool AsBoolean() const override { return AsInteger() > 0; }
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
};

}  // namespace sqllayer
