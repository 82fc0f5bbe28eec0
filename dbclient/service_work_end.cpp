/*
 * EndServiceWork attaches through a DatabaseSession and runs one EXECUTE BLOCK that deletes the
 * matching attachments, so the count comes back as a single integer, then detaches.
 */
#include "dbclient/service_work_end.h"

#include "dbclient/database_session.h"

namespace dbclient {

namespace {

// A string literal of SQL.
std::string Literal(const std::string& text) {
  std::string literal = "'";
  // Each quote is doubled, so O'x becomes 'O''x' and an address cannot end the literal early.
  for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
  return literal + "'";
}

// The delete, in a block that returns the number of attachments it deleted.
std::string DeleteStatement(const std::vector<std::string>& remote_addresses) {
  std::string list;
  for (const std::string& address : remote_addresses) list += (list.empty() ? "" : ", ") + Literal(address);
  return "EXECUTE BLOCK RETURNS (DELETED INTEGER) AS BEGIN"
         " DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
         " AND MON$REMOTE_PROCESS IS NULL AND MON$REMOTE_ADDRESS IN (" +
         list + "); DELETED = ROW_COUNT; SUSPEND; END";
}

}  // namespace

int EndServiceWork(IClientLibrary& library, const std::string& database, const std::string& user,
                   const std::string& password, const std::vector<std::string>& remote_addresses) {
  // An empty list would give IN (), so nothing is attached or run and the count is 0.
  if (remote_addresses.empty()) return 0;
  DatabaseSession session(library);
  session.Attach(database, user, password);
  ISC_LONG deleted = 0;
  const bool counted =
      session.ExecuteForInteger(DeleteStatement(remote_addresses), SQL_LONG, &deleted, sizeof deleted);
  // Reached only when the statement returned; a throw above leaves the open handles to the
  // session's destructor.
  session.Detach();
  return counted ? static_cast<int>(deleted) : 0;
}

}  // namespace dbclient
