/*
 * Reads a started task's text output line by line. ServiceStart sends the start block and, when a
 * handler is set, drains every line into it. ReadOutputLine puts one line item in the query block.
 * QueryService then fills the output buffer, which is allocated on the first query, and the line
 * is parsed from that buffer.
 */
#include "dbclient/control_and_query_service.h"

#include <algorithm>
#include <cstring>

#include "dbclient/clear_on_exit.h"
#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"

namespace dbclient {

namespace {

constexpr int kQueryParametersMissing = 68;
constexpr int kUnexpectedOutput = 70;
// Counts travel as unsigned short, so blocks and answers are capped at 65535 bytes.
constexpr uint32_t kMaxCount = 0xFFFF;

uint32_t AllocatedSize(int buffer_size) { return static_cast<uint32_t>(std::max(buffer_size, 0)); }

}  // namespace

void TVdControlAndQueryService::SetBufferSize(int buffer_size) {
  if (buffer_size == buffer_size_) return;
  buffer_size_ = buffer_size;
  // Before the first query only the size is kept; QueryService allocates the buffer later.
  if (!output_buffer_) return;
  uint32_t new_size = AllocatedSize(buffer_size_);
  GrowBuffer(output_buffer_, output_buffer_size_, new_size);
  output_buffer_size_ = new_size;
  if (output_buffer_) std::memset(output_buffer_.get(), 0, output_buffer_size_);
}

void TVdControlAndQueryService::ServiceStart() {
  TVdControlService::ServiceStart();
  if (!on_text_notify_) return;
  // Stops only after the empty line, which the handler also receives.
  while (!end_of_output_) {
    std::string line = ReadOutputLine();
    on_text_notify_(*this, line);
  }
}

void TVdControlAndQueryService::QueryService() {
  ClearOnExit clear(query_block_);
  if (query_block_.empty() || query_block_.size() > kMaxCount)
    RaiseClientError(kQueryParametersMissing);
  if (!output_buffer_) {
    uint32_t size = AllocatedSize(buffer_size_);
    GrowBuffer(output_buffer_, 0, size);
    output_buffer_size_ = size;
  }
  IClientLibrary& library = BindClientLibrary();
  // The answer length is capped, so a 100000-byte buffer offers the server only 65535 bytes.
  ISC_STATUS result = library.isc_service_query(
      CurrentStatusVector(), ServiceHandleAddress(), nullptr, 0, nullptr,
      static_cast<unsigned short>(query_block_.size()), query_block_.data(),
      static_cast<unsigned short>(std::min(output_buffer_size_, kMaxCount)), output_buffer_.get());
  // A failed query leaves the component detached without calling detach.
  if (result > 0) {
    DropServiceHandle();
    RaiseStatusError(library, this);
  }
}

std::string TVdControlAndQueryService::ReadOutputLine() {
  if (end_of_output_) return "";
  // Zero means SetQueryAction never ran, so no task's output exists to read.
  if (action_ == 0) RaiseClientError(kQueryParametersMissing);
  query_block_.assign(1, static_cast<char>(isc_info_svc_line));
  QueryService();

  // The answer: the item 62, the line length L (2 bytes), L bytes of text and
  // isc_info_end, all inside the part of the buffer the server could fill.
  const char* answer = output_buffer_.get();
  const uint32_t answered = std::min(output_buffer_size_, kMaxCount);
  // Fewer than 4 bytes cannot hold the item byte, the two length bytes and the end marker.
  if (answered < 4 || static_cast<unsigned char>(answer[0]) != isc_info_svc_line)
    RaiseClientError(kUnexpectedOutput);
  const auto length =
      static_cast<uint16_t>(BindClientLibrary().isc_vax_integer(answer + 1, short{2}));
  // Length 10 puts the end marker at index 13, needing at least 14 answered bytes.
  if (3u + length >= answered || static_cast<unsigned char>(answer[3 + length]) != isc_info_end)
    RaiseClientError(kUnexpectedOutput);

  if (length == 0) {
    end_of_output_ = true;
    return "";
  }
  end_of_output_ = false;
  // The text stops at the first zero byte within the length.
  return std::string(answer + 3, ::strnlen(answer + 3, length));
}

}  // namespace dbclient
