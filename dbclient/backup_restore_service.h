#pragma once
// TVdBackupRestoreService: the common base of the backup and restore
// components: the Verbose flag and the OnTextNotify output handler.
#include <cstdint>

#include "dbclient/control_and_query_service.h"
#include "runtime/string_list.h"

namespace dbclient {

class TVdBackupRestoreService : public TVdControlAndQueryService {
 public:
  using TVdControlAndQueryService::TVdControlAndQueryService;

  bool Verbose() const { return verbose_; }
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  void SetOnTextNotify(TServiceGetTextNotify handler) { on_text_notify_ = std::move(handler); }

 protected:
  // Adds the non-blank lines of `files`: "name=size", where the text after
  // the last "=" is an integer, as the name with name_code and the size as an
  // integer with length_code; any other line whole as a name with name_code,
  // so a path holding "=" reaches the server as it is.
  void AddFileLines(const runtime::TStringList& files, uint8_t name_code, uint8_t length_code);

 private:
  bool verbose_ = false;
};

}  // namespace dbclient
