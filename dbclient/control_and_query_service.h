#pragma once
// TVdControlAndQueryService: a control service whose started task writes
// text output, read one line per query until the server sends an empty line.
#include <cstdint>
#include <functional>
#include <string>

#include "dbclient/control_service.h"
#include "dbclient/grow_buffer.h"

namespace dbclient {

// Receives each output line when set on a backup or restore component.
using TServiceGetTextNotify =
    std::function<void(runtime::TComponent& sender, const std::string& text)>;

class TVdControlAndQueryService : public TVdControlService {
 public:
  using TVdControlService::TVdControlService;

  // Size in bytes of the output buffer (32000); one query answers at most
  // min(BufferSize, 65535) bytes.
  int BufferSize() const { return buffer_size_; }
  void SetBufferSize(int buffer_size);

  // Starts the task; with OnTextNotify set, hands it every output line up to
  // and including the final empty one before returning.
  void ServiceStart() override;

  // The next output line. Returns "" at once when EndOfOutput is true; raises
  // client error 68 before any backup or restore was started, client error
  // 70 for an answer that is not one whole line item inside the buffer, and
  // EVdServerError (component detached) for a failed query, which carries
  // the task's own error.
  std::string ReadOutputLine();
  // True once the server sent the empty line that ends the output.
  bool EndOfOutput() const { return end_of_output_; }

 protected:
  // Begins the output of a new task: 1 backup, 2 restore.
  void SetQueryAction(int action) {
    end_of_output_ = false;
    action_ = action;
  }
  TServiceGetTextNotify on_text_notify_;

 private:
  void QueryService();

  int buffer_size_ = 32000;
  bool end_of_output_ = false;
  int action_ = 0;
  std::string query_block_;
  HeapBlock output_buffer_;
  uint32_t output_buffer_size_ = 0;
};

}  // namespace dbclient
