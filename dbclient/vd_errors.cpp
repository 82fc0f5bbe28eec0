/*
 * Builds database errors: both public constructors put the raiser's full component name and their
 * texts into Parts and delegate to the private one, which assembles what() under ErrorMessageParts
 * and keeps each part.
 */
#include "dbclient/vd_errors.h"

#include <utility>

#include "dbclient/owner_chain.h"
#include "dbclient/status_vector.h"

namespace dbclient {

uint8_t ErrorMessageParts = 14;
std::mutex ErrorPartsLock;

uint8_t ReadErrorMessageParts() {
  std::lock_guard guard(ErrorPartsLock);
  return ErrorMessageParts;
}

namespace {

constexpr uint8_t kRaiserNamePart = 8;
constexpr uint8_t kSqlTextPart = 4;
constexpr uint8_t kServerTextPart = 2;

std::string AssembleMessage(const std::string& raiser_name, const std::string& sql_text,
                            const std::string& server_text, const std::string& custom_text) {
  std::string message;
  // Read once, so all three tests use one value.
  uint8_t parts = ErrorMessageParts;
  // Needs flag 8 and a name longer than one character; adds a colon and CR LF.
  if ((parts & kRaiserNamePart) && raiser_name.size() > 1) message += raiser_name + ":\r\n";
  if (parts & kSqlTextPart) message += sql_text;
  if (parts & kServerTextPart) message += server_text;
  // Custom text is appended whatever the flags.
  message += custom_text;
  return message;
}

}  // namespace

// Leaves SQL and server texts empty, so only the raiser line and custom text appear.
EVdError::EVdError(int code, std::string custom_text, const runtime::TComponent* raiser)
    : EVdError(code, raiser, Parts{FullComponentName(raiser), "", "", std::move(custom_text)}) {}

EVdError::EVdError(int code, const runtime::TComponent* raiser, std::string sql_text,
                     std::string server_text)
    : EVdError(code, raiser,
                Parts{FullComponentName(raiser), std::move(sql_text), std::move(server_text), ""}) {}

// Element 1 of the calling thread's status array is read here, at construction.
EVdError::EVdError(int code, const runtime::TComponent* raiser, Parts parts)
    : EDatabaseError(AssembleMessage(parts.raiser_name, parts.sql_text, parts.server_text,
                                     parts.custom_text)),
      error_code_(code),
      server_error_code_(static_cast<int32_t>(CurrentStatusArray()[1])),
      raiser_name_(std::move(parts.raiser_name)),
      sql_text_(std::move(parts.sql_text)),
      server_text_(std::move(parts.server_text)),
      custom_text_(std::move(parts.custom_text)),
      raiser_(raiser) {}

}  // namespace dbclient
