#pragma once
// What the consumer's findings share: the server and folder it was given,
// reporting a finding, running a statement and a session on a database, all
// through the layer's umbrella header only.
#include <vardeck/sql.h>

#include <cstdio>
#include <string>

namespace consumer {

using sqllayer::TVdSqlDatabase;
using sqllayer::TVdSqlQuery;
using sqllayer::TVdSqlTransaction;

// The server's host and a folder the server may write (the arguments).
inline std::string g_server;
inline std::string g_folder;

inline void Report(const std::string& line) { std::printf("%s\n", line.c_str()); }

inline void Execute(TVdSqlDatabase& database, TVdSqlTransaction* transaction, isc_db_handle* handle,
                    const std::string& sql) {
  isc_tr_handle none = 0;
  database.CheckDatabaseCall(database.GetClientLibrary().isc_dsql_execute_immediate(
                                 dbclient::CurrentStatusVector(), handle,
                                 transaction != nullptr ? transaction->TRHandleAddress() : &none, 0,
                                 sql.c_str(), 3, nullptr),
                             true);
}

// The name of the database `file` on the server.
inline std::string DatabaseName(const std::string& file) { return g_server + ":" + g_folder + "/" + file; }

// A new database of the default character set `char_set` (or, with an empty
// `char_set`, the database `file` made before), attached as the connection
// character set `lc_ctype`, with a transaction started.
struct Session {
  Session(const std::string& file, const std::string& char_set, const std::string& lc_ctype) {
    const std::string name = DatabaseName(file);
    database.SetName("Consumer");
    if (!char_set.empty()) {
      isc_db_handle created = 0;
      Execute(database, nullptr, &created,
              "CREATE DATABASE '" + name + "' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET " +
                  char_set);
      database.CheckDatabaseCall(
          database.GetClientLibrary().isc_detach_database(dbclient::CurrentStatusVector(), &created), true);
    }
    database.SetDatabaseName(name);
    database.DBParams().Add("user_name=SYSDBA");
    database.DBParams().Add("password=masterkey");
    database.DBParams().Add("lc_ctype=" + lc_ctype);
    database.Open();
    transaction.AddDatabase(database);
    transaction.StartTransaction();
  }
  ~Session() {
    if (transaction.IsStarted()) transaction.Rollback();
  }
  void Run(const std::string& sql) { Execute(database, &transaction, database.DBHandleAddress(), sql); }
  void Query(TVdSqlQuery& query, const std::string& sql) {
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SQL().Clear();
    query.SQL().Add(sql);
  }

  TVdSqlDatabase database;
  TVdSqlTransaction transaction;
};

inline std::string Hex(const std::string& bytes) {
  std::string text;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    text += pair;
  }
  return text;
}

}  // namespace consumer
