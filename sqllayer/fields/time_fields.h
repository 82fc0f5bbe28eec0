#pragma once
// Time and date-time fields that can show milliseconds: with ShowMsec the
// text (for display and editing alike) gets "." and the milliseconds of the
// second in three digits (5 ms shows ".005") when they are not 0.
#include "runtime/data/date_time_fields.h"

namespace sqllayer {

class TVdTimeField : public runtime::TTimeField {
 public:
  explicit TVdTimeField(runtime::TComponent* owner = nullptr);

  bool ShowMsec() const { return show_msec_; }
  void SetShowMsec(bool value) { show_msec_ = value; }
  std::string GetText(bool display_text) const override;

 private:
  bool show_msec_ = false;
};

class TVdDateTimeField : public runtime::TDateTimeField {
 public:
  explicit TVdDateTimeField(runtime::TComponent* owner = nullptr);

  bool ShowMsec() const { return show_msec_; }
  void SetShowMsec(bool value) { show_msec_ = value; }
  std::string GetText(bool display_text) const override;

 private:
  bool show_msec_ = false;
};

}  // namespace sqllayer
