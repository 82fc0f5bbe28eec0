// Creates a database on the local server, attaches it with the layer's
// database and transaction components, runs statements and reports what it
// saw. Arguments: the server ("127.0.0.1/<port>") and the database file to
// create (in a folder the server may write).
#include <vardeck/sql.h>

#include <cstdio>
#include <exception>
#include <string>

#include "dbclient/client_library.h"
#include "dbclient/fib_error.h"
#include "dbclient/status_vector.h"

namespace {

void Execute(sqllayer::TFIBSqlDatabase& database, sqllayer::TFIBSqlTransaction* transaction,
             isc_db_handle* handle, const std::string& sql) {
  isc_tr_handle none = 0;
  database.CheckDatabaseCall(database.GetClientLibrary().isc_dsql_execute_immediate(
                                 dbclient::CurrentStatusVector(), handle,
                                 transaction != nullptr ? transaction->TRHandleAddress() : &none, 0,
                                 sql.c_str(), 3, nullptr),
                             true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string name = std::string(argv[1]) + ":" + argv[2];
  try {
    sqllayer::TFIBSqlDatabase database;
    database.SetName("Consumer");
    database.SetLibraryName("libfbclient.so.2");
    isc_db_handle created = 0;
    Execute(database, nullptr, &created,
            "CREATE DATABASE '" + name + "' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8");
    database.CheckDatabaseCall(
        database.GetClientLibrary().isc_detach_database(dbclient::CurrentStatusVector(), &created), true);

    database.SetDatabaseName(name);
    database.DBParams().Add("user_name=SYSDBA");
    database.DBParams().Add("password=masterkey");
    database.DBParams().Add("lc_ctype=UTF-8");
    database.Open();
    sqllayer::TFIBSqlTransaction transaction;
    transaction.AddDatabase(database);
    transaction.StartTransaction();
    Execute(database, &transaction, database.DBHandleAddress(), "CREATE TABLE T (A INTEGER)");
    transaction.Commit();
    transaction.StartTransaction();
    sqllayer::TSqlTextScanner scanner;
    scanner.SetText("INSERT INTO T VALUES (1)\r\n");
    Execute(database, &transaction, database.DBHandleAddress(), scanner.Text());
    transaction.Commit();
    try {
      transaction.StartTransaction();
      Execute(database, &transaction, database.DBHandleAddress(), "INSERT INTO NO_SUCH_TABLE VALUES (1)");
    } catch (const dbclient::EFIBInterBaseError& error) {
      std::printf("error %d\n", static_cast<int>(error.ErrorCode()));
    }
    transaction.Rollback();
    std::printf("kind %d utf8 %d\n", static_cast<int>(scanner.StatementKind()), database.IsUtf8CharSet() ? 1 : 0);
    database.Close();
    std::printf("attached %d\n", database.IsAttached() ? 1 : 0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
