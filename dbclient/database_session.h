#pragma once
// A short attachment to a database for one statement that returns one value,
// through the client library: attached as a user (the caller makes the
// client library read the database's file name as UTF-8 by attaching in a
// UTF-8 locale: see platform/thread_utf8_locale.h), one transaction, and the handles closed quietly on every way out that did
// not finish them. Every failed call raises the database error of the calling
// thread's status vector.
#include <string>

#include "dbclient/client_library_interface.h"

namespace dbclient {

class DatabaseSession {
 public:
  explicit DatabaseSession(IClientLibrary& library) : library_(library) {}
  ~DatabaseSession();
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

  // Attaches to `database` (the attach string, "server:path"); false when
  // the server refused, with its reasons left in the status vector.
  bool TryAttach(const std::string& database, const std::string& user, const std::string& password);
  // Attaches, or raises the server's refusal.
  void Attach(const std::string& database, const std::string& user, const std::string& password);

  // Runs the statement in a transaction of its own and commits it. Its one
  // result row's only column, an integer of the given SQL type (SQL_SHORT,
  // SQL_LONG), lands in `value`; false when the value is NULL.
  bool ExecuteForInteger(const std::string& statement, short sql_type, void* value, short size);

  // Detaches; the server's refusal is raised.
  void Detach();

 private:
  void Check(ISC_STATUS status);

  IClientLibrary& library_;
  isc_db_handle database_ = 0;
  isc_tr_handle transaction_ = 0;
};

}  // namespace dbclient
