#pragma once
// Records the message boxes that the code under test shows and answers each
// with `answer`; while it lives no box reaches standard error. The console
// form is back when the recorder goes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace testsupport {

struct ShownBox {
  std::string caption;
  std::string text;
  uint32_t flags = 0;
};

class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = platform::IDOK) : answer(answer) {
    platform::SetMessageBoxPresenter([this](const std::string& caption, const std::string& text, uint32_t flags) {
      boxes.push_back({caption, text, flags});
      return this->answer;
    });
  }
  ~MessageBoxRecorder() { platform::SetMessageBoxPresenter({}); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<ShownBox> boxes;
  int answer;
};

}  // namespace testsupport
