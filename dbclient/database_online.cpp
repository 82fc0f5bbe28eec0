/*
 * Checks a database's shutdown mode through a short-lived session that closes its handles when
 * destroyed.
 */
#include "dbclient/database_online.h"

#include "dbclient/database_session.h"
#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"

namespace dbclient {

namespace {

// MON$SHUTDOWN_MODE of an online database.
constexpr short kOnline = 0;

}  // namespace

bool DatabaseIsOnline(IClientLibrary& library, const std::string& database, const std::string& user,
                      const std::string& password) {
  DatabaseSession session(library);
  if (!session.TryAttach(database, user, password)) {
    // A refusal for shutdown means offline; any other attach failure raises.
    if (StatusVectorHasCode({isc_shutdown})) return false;
    RaiseStatusError(library, nullptr);
  }
  short mode = kOnline;
  session.ExecuteForInteger("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE", SQL_SHORT, &mode, sizeof mode);
  // Detached explicitly so a detach failure raises, since the destructor ignores its status.
  session.Detach();
  return mode == kOnline;
}

}  // namespace dbclient
