#pragma once
// TVdControlService: a service component that starts a service task on the
// attached service manager by sending a start block (an action byte and its
// parameters). Descendants build the block in BuildStartBlock.
#include <cstdint>
#include <string>

#include "dbclient/custom_service.h"

namespace dbclient {

class TVdControlService : public TVdCustomService {
 public:
  using TVdCustomService::TVdCustomService;

  // Builds the start block and sends it: client error 65 when detached, 69
  // for an empty block (or one longer than 65535 bytes); a failed start
  // raises EVdServerError and leaves the component detached.
  virtual void ServiceStart();

 protected:
  virtual void BuildStartBlock() {}

  // The block being built, replaced by descendants with their action byte.
  void StartBlock(uint8_t action) { start_block_.assign(1, static_cast<char>(action)); }
  // code, 16-bit little-endian length, bytes; an empty text adds nothing;
  // client error 69 for a text longer than 65535 bytes.
  void AddStartString(const std::string& text, uint8_t code);
  // code, then the value in 4 bytes, least significant first.
  void AddStartInteger(int32_t value, uint8_t code);
  // The code byte alone.
  void AddStartFlag(uint8_t code) { start_block_ += static_cast<char>(code); }

 private:
  void SendStartBlock();

  std::string start_block_;
};

}  // namespace dbclient
