/*
 * Provides helpers that prepare service components for the local Firebird server and drive them.
 * `ConnectToServer` sets the server name, the TCP protocol, no login prompt and the client
 * library, and appends the user and password lines to `Params`. `RunToEnd` attaches, starts the
 * service and gathers its output lines. `CreateSampleDatabase` builds a small database through a
 * single isql script.
 */
#include "tests/dbclient/server_service.h"

#include "tests/support/firebird_server.h"

namespace testsupport {

void ConnectToServer(dbclient::TVdCustomService& service, const std::string& host,
                     const std::string& password) {
  service.SetServerName(host);
  service.SetProtocol(dbclient::TProtocol::TCP);
  // With the prompt off, the attach uses the `Params` lines as they stand.
  service.SetLoginPrompt(false);
  service.Params().Add(std::string("user_name=") + kUser);
  service.Params().Add("password=" + password);
  service.SetLibraryName(ClientLibraryName());
}

void ConnectToServer(dbclient::TVdCustomService& service) {
  ConnectToServer(service, kServerHost, kPassword);
}

std::vector<std::string> RunToEnd(dbclient::TVdBackupRestoreService& service) {
  service.SetActive(true);
  service.ServiceStart();
  std::vector<std::string> lines;
  while (true) {
    std::string line = service.ReadOutputLine();
    // The end is tested after each read, so the line read when the output ends is dropped.
    if (service.EndOfOutput()) break;
    lines.push_back(line);
  }
  return lines;
}

void CreateSampleDatabase(const std::string& path) {
  RunIsql(CreateDatabaseStatement(path) +
          "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n"
          "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER_ID INTEGER, "
          "  AMOUNT NUMERIC(12,2));\n"
          "CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, BODY BLOB SUB_TYPE TEXT);\n"
          "COMMIT;\n"
          "INSERT INTO CUSTOMERS VALUES (1, 'Ada');\n"
          "INSERT INTO CUSTOMERS VALUES (2, 'Grace');\n"
          "INSERT INTO ORDERS VALUES (10, 1, 99.50);\n"
          "INSERT INTO NOTES VALUES (1, 'a note kept in a blob, long enough to matter: "
          "0123456789abcdefghijklmnopqrstuvwxyz');\n");
}

}  // namespace testsupport
