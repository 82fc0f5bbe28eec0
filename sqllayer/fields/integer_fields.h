#pragma once
// The layer's integer fields read and write their values as Booleans too:
// a value above 0 is True (negative values are False); True stores 1, False
// stores 0. TVdIntegerField's Clear makes the field null whatever its kind,
// calculated fields included.
#include "runtime/data/integer_field.h"

namespace sqllayer {

class TVdIntegerField : public runtime::TIntegerField {
 public:
  explicit TVdIntegerField(runtime::TComponent* owner = nullptr);

  bool AsBoolean() const override { return AsInteger() > 0; }
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
  void Clear() override { SetData(nullptr); }
};

class TVdSmallIntField : public runtime::TSmallintField {
 public:
  explicit TVdSmallIntField(runtime::TComponent* owner = nullptr);

  bool AsBoolean() const override { return AsInteger() > 0; }
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
};

}  // namespace sqllayer
