#pragma once
// The database the benchmarks back up, on the build's own database server of
// scripts/firebird (SYSDBA / masterkey): rows of about 1 KB of
// text keys that the server's record compression cannot shrink, at pages of
// 16 KiB.
#include <string>

namespace bench {

// "127.0.0.1/<port>", the build's server as a task's Server and a connection
// string name it.
extern const char* const kServer;
inline constexpr const char* kUser = "SYSDBA";
inline constexpr const char* kPassword = "masterkey";

// Creates the database of about `megabytes` MB; `folder` holds the script.
void CreateSampleDatabase(const std::string& folder, const std::string& database, int megabytes);
// Adds `tables` small tables of four columns and one row each to the database.
void AddSmallTables(const std::string& folder, const std::string& database, int tables);
void DropDatabase(const std::string& folder, const std::string& database);
// fbsvcmgr with the server's service manager, the user and the password
// before the given action and its parameters.
std::string ServiceCommand(const std::string& action);

}  // namespace bench
