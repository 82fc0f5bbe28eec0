/*
 * Builds a service start block byte by byte and sends it. ServiceStart checks the attachment, lets
 * the descendant fill the block, then sends it.
 */
#include "dbclient/control_service.h"

#include "dbclient/clear_on_exit.h"
#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"

namespace dbclient {

namespace {

constexpr int kStartParametersMissing = 69;
constexpr std::size_t kMaxCount = 0xFFFF;

}  // namespace

void TVdControlService::ServiceStart() {
  RequireAttached();
  BuildStartBlock();
  SendStartBlock();
}

void TVdControlService::AddStartString(const std::string& text, uint8_t code) {
  if (text.empty()) return;
  // Checked before any byte is appended, so a too-long text leaves the block as it was.
  if (text.size() > kMaxCount) RaiseClientError(kStartParametersMissing);
  start_block_ += static_cast<char>(code);
  start_block_ += static_cast<char>(text.size() & 0xFF);
  // A 300-byte text gives the length bytes 0x2C, 0x01.
  start_block_ += static_cast<char>((text.size() >> 8) & 0xFF);
  start_block_ += text;
}

void TVdControlService::AddStartInteger(int32_t value, uint8_t code) {
  auto bits = static_cast<uint32_t>(value);
  start_block_ += static_cast<char>(code);
  // 0x01020304 appends 04 03 02 01; negative values go as their two's complement bits.
  for (int shift = 0; shift < 32; shift += 8) start_block_ += static_cast<char>((bits >> shift) & 0xFF);
}

void TVdControlService::SendStartBlock() {
  ClearOnExit clear(start_block_);
  if (start_block_.empty() || start_block_.size() > kMaxCount)
    RaiseClientError(kStartParametersMissing);
  IClientLibrary& library = BindClientLibrary();
  ISC_STATUS result =
      library.isc_service_start(CurrentStatusVector(), ServiceHandleAddress(), nullptr,
                                static_cast<unsigned short>(start_block_.size()), start_block_.data());
  // A failed start leaves the component detached without calling detach.
  if (result > 0) {
    DropServiceHandle();
    RaiseStatusError(library, this);
  }
}

}  // namespace dbclient
