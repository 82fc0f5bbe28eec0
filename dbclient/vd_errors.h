#pragma once
// Database errors.
//
// EVdServerError reports a failed client-library call; RaiseStatusError
// builds it from the calling thread's status vector. EVdClientError reports a
// broken rule of the client layer; RaiseClientError builds it from a code of
// ClientErrorTexts. what() is the assembled message: the raiser line (the
// raiser's dotted component name and ":" CR LF, only for a name longer than
// one character), then the SQL text, then the server's lines, then the custom
// text. The SQL text and every server line end with "." and CR LF, so the
// message of a failed call ends with a line break; a client error's message is
// exactly its formatted text.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "dbclient/client_library_interface.h"
#include "runtime/component.h"

namespace dbclient {

// The general database error.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EVdError : public EDatabaseError {
 public:
  // A client error: `custom_text` is the whole text of the error.
  EVdError(int code, std::string custom_text, const runtime::TComponent* raiser);
  // A failed client call: `code` is the SQL code; the texts are already shaped.
  EVdError(int code, const runtime::TComponent* raiser, std::string sql_text,
            std::string server_text);

  // The SQL code of a failed call, or the client-error code 0-78.
  int32_t ErrorCode() const { return error_code_; }
  // Element 1 of the building thread's status vector when the error was built.
  int32_t ServerErrorCode() const { return server_error_code_; }
  const std::string& RaiserName() const { return raiser_name_; }
  const std::string& SqlText() const { return sql_text_; }
  const std::string& ServerText() const { return server_text_; }
  const std::string& CustomText() const { return custom_text_; }
  // The raising component (not owned); null when there was none.
  const runtime::TComponent* Raiser() const { return raiser_; }

 private:
  struct Parts {
    std::string raiser_name, sql_text, server_text, custom_text;
  };
  EVdError(int code, const runtime::TComponent* raiser, Parts parts);

  int32_t error_code_;
  int32_t server_error_code_;
  std::string raiser_name_;
  std::string sql_text_;
  std::string server_text_;
  std::string custom_text_;
  const runtime::TComponent* raiser_;
};

class EVdServerError : public EVdError {
 public:
  using EVdError::EVdError;
};

class EVdClientError : public EVdError {
 public:
  using EVdError::EVdError;
};

// The flags that choose the parts of a database error's message: 8 raiser
// name, 4 SQL text, 2 server text. Set to 14 at start-up; nothing changes it.
extern uint8_t ErrorMessageParts;
extern std::mutex ErrorPartsLock;
uint8_t ReadErrorMessageParts();

// Raises EVdServerError from the calling thread's status vector, right
// after a call of `library` on this thread reported a failure.
[[noreturn]] void RaiseStatusError(IClientLibrary& library, const runtime::TComponent* raiser);

// One value for a placeholder of a client-error text: text for %s, a number
// for %d and %.8x.
class ClientErrorArg {
 public:
  ClientErrorArg(std::string text) : text_(std::move(text)), is_number_(false) {}
  ClientErrorArg(const char* text) : text_(text), is_number_(false) {}
  template <class Number>
    requires std::is_integral_v<Number>
  ClientErrorArg(Number number) : number_(static_cast<long long>(number)), is_number_(true) {}

  bool IsNumber() const { return is_number_; }
  const std::string& Text() const { return text_; }
  long long Number() const { return number_; }

 private:
  std::string text_;
  long long number_ = 0;
  bool is_number_;
};

// Raises EVdClientError with ClientErrorTexts[code] filled with `args`.
// Throws std::out_of_range for a code outside 0-78 and std::invalid_argument
// when the arguments do not fit the placeholders.
[[noreturn]] void RaiseClientError(int code, std::initializer_list<ClientErrorArg> args = {});

}  // namespace dbclient
