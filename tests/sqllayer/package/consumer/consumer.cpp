// Creates databases on the server, works with them through the layer's
// components the way any program would, and reports what it saw, one line a
// finding. It includes nothing of the layer but the umbrella header.
// Arguments: the server's host, a folder the server may write.
#include <vardeck/sql.h>

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "session.h"
#include "text_blobs.h"

namespace consumer {
namespace {

std::string JoinNames(const runtime::TStringList& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.Count(); ++i) joined += (i == 0 ? "" : ",") + names[i];
  return joined;
}

// Attaching, statements, an error, the scanner, closing; the client library
// is the one a new database names.
void AttachAndRun() {
  Session session("consumer.fdb", "UTF8", "UTF-8");
  Report("library " + TVdSqlDatabase().LibraryName());
  session.Run("CREATE TABLE T (A INTEGER)");
  session.transaction.Commit();
  session.transaction.StartTransaction();
  sqllayer::TSqlTextScanner scanner;
  scanner.SetText("INSERT INTO T VALUES (1)\r\n");
  session.Run(scanner.Text());
  session.transaction.Commit();
  try {
    session.transaction.StartTransaction();
    session.Run("INSERT INTO NO_SUCH_TABLE VALUES (1)");
  } catch (const dbclient::EVdServerError& error) {
    Report("error " + std::to_string(error.ErrorCode()));
  }
  session.transaction.Rollback();
  Report("kind " + std::to_string(static_cast<int>(scanner.StatementKind())) + " utf8 " +
         std::to_string(session.database.IsUtf8CharSet() ? 1 : 0));
  session.database.Close();
  Report("attached " + std::to_string(session.database.IsAttached() ? 1 : 0));

  TVdSqlDatabase missing;
  missing.SetLibraryName("libno-such-client.so");
  missing.SetDatabaseName(g_server + ":" + g_folder + "/consumer.fdb");
  try {
    missing.Open();
  } catch (const std::exception& error) {
    Report(std::string("load error [") + error.what() + "]");
  }
}

// A macro whose value brings a parameter into the statement.
void ParameterInAMacroValue() {
  Session session("macro.fdb", "UTF8", "UTF-8");
  session.Run("CREATE TABLE TY (ID INTEGER)");
  session.transaction.Commit();
  session.transaction.StartTransaction();
  session.Run("INSERT INTO TY VALUES (1)");
  session.Run("INSERT INTO TY VALUES (2)");
  TVdSqlQuery query;
  session.Query(query, "select id from ty where @w%1=1");
  query.UserParams().ByName("W")->SetAsString("id = :y");
  sqllayer::TVdXSQLVAR* y = query.UserParams().ByName("Y");
  if (y == nullptr) {
    Report("macro parameter not found");
    return;
  }
  y->SetAsInteger(2);
  query.Prepare();
  sqllayer::Execute(query);
  std::string ids;
  while (sqllayer::Fetch(query)) ids += " " + query.GetColumns().Var(0).AsString();
  Report("macro parameter: server " + std::to_string(query.ServerParams().Count()) + " macro names " +
         JoinNames(query.MacroParamNames()) + " ids" + ids);
}

// Fixed-length text of a multi-byte character set, in a column and as a
// literal of the select list.
void MultiByteFixedText() {
  Session session("chars.fdb", "UTF8", "UTF-8");
  session.Run("CREATE TABLE TC (C CHAR(5))");
  session.transaction.Commit();
  session.transaction.StartTransaction();
  session.Run("INSERT INTO TC VALUES ('ab')");
  session.Run("INSERT INTO TC VALUES ('\xC3\xA9\xE2\x82\xAC')");
  TVdSqlQuery query;
  session.Query(query, "SELECT C, 'x', '\xC3\xA9' FROM TC");
  query.Prepare();
  sqllayer::Execute(query);
  while (sqllayer::Fetch(query)) {
    Report("char(5) [" + query.GetColumns().Var(0).AsString() + "] literals [" +
           query.GetColumns().Var(1).AsString() + "] [" + query.GetColumns().Var(2).AsString() + "]");
  }
}

// An array of fixed-length text elements written and read back on a UTF8
// connection to a UTF8 database.
void FixedTextArray(const std::string& label, const std::string& column, const std::vector<std::string>& elements) {
  Session session("array_" + label.substr(0, label.find(' ')) + ".fdb", "UTF8", "UTF8");
  session.Run("CREATE TABLE TA (ID INTEGER, A " + column + ")");
  session.transaction.Commit();
  session.transaction.StartTransaction();
  TVdSqlQuery select;
  session.Query(select, "SELECT A FROM TA WHERE ID = :ID");
  select.UserParams().ByName("ID")->SetAsInteger(1);
  select.Prepare();
  const sqllayer::TVdArray& array = *select.GetColumns().Var(0).ColumnArray();

  runtime::Variant value;
  const sqllayer::TArrayBounds bounds[] = {{1, 2}};
  sqllayer::CreateVariantArray(bounds, runtime::varVariant, 1, value);
  for (int32_t index = 1; index <= 2; ++index) {
    sqllayer::PutArrayElement(value, runtime::Variant(elements[static_cast<std::size_t>(index - 1)]),
                              std::span<const int32_t>(&index, 1));
  }
  ISC_QUAD id{};
  std::string line = label;
  try {
    array.WriteSliceFromValue(value, &id, session.database.DBHandleAddress(),
                              session.transaction.TRHandleAddress());
    TVdSqlQuery insert;
    session.Query(insert, "INSERT INTO TA (ID, A) VALUES (1, :A)");
    insert.Prepare();
    insert.UserParams().ByName("A")->SetAsQuad(id);
    sqllayer::Execute(insert);
    sqllayer::Execute(select);
    if (!sqllayer::Fetch(select)) throw std::runtime_error("no row");
    ISC_QUAD read = select.GetColumns().Var(0).AsQuad();
    const runtime::Variant slice =
        array.ReadSlice(&read, session.database.DBHandleAddress(), session.transaction.TRHandleAddress());
    for (int32_t index = 1; index <= 2; ++index) {
      line += " [" + sqllayer::GetArrayElement(slice, std::span<const int32_t>(&index, 1)).ToString() + "]";
    }
  } catch (const std::exception& error) {
    line += std::string(" failed: ") + error.what();
  }
  Report(line);
}

// Values given to a prepared statement's parameters on a UTF8 connection: a
// character outside the Basic Multilingual Plane, a text too long for its
// VARCHAR (the server refuses it), then a short text on the same statement.
void ParameterValues() {
  Session session("values.fdb", "UTF8", "UTF8");
  session.Run("CREATE TABLE TV (ID INTEGER, S VARCHAR(100), C CHAR(2))");
  session.transaction.Commit();
  session.transaction.StartTransaction();
  TVdSqlQuery insert;
  session.Query(insert, "INSERT INTO TV (ID, S, C) VALUES (1, :S, :C)");
  insert.Prepare();
  sqllayer::TVdXSQLVAR& text = *insert.UserParams().ByName("S");
  sqllayer::TVdXSQLVAR& face = *insert.UserParams().ByName("C");
  face.SetAsWideString(u"\U0001F600");
  text.SetAsString(std::string(40000, 'L'));
  std::string line = "parameters [" + Hex(face.AsString()) + "]";
  try {
    sqllayer::Execute(insert);
    line += " long text stored";
  } catch (const dbclient::EVdServerError& error) {
    line += " long text refused " + std::to_string(error.ErrorCode());
  }
  text.SetAsString("hello again");
  sqllayer::Execute(insert);
  TVdSqlQuery select;
  session.Query(select, "SELECT S, CAST(C AS VARCHAR(8) CHARACTER SET OCTETS) FROM TV");
  select.Prepare();
  sqllayer::Execute(select);
  while (sqllayer::Fetch(select)) {
    line += " [" + select.GetColumns().Var(0).AsString() + "] [" + Hex(select.GetColumns().Var(1).AsString()) + "]";
  }
  Report(line);
}

// The helpers, errors and settings that come with the one header.
void WhatTheHeaderBrings() {
  std::string text = "  padded  ";
  dbclient::TrimRightInPlace(text);
  runtime::TComponent module;
  module.SetName("Module");
  TVdSqlQuery query(&module);
  query.SetName("Query");
  runtime::TWorkerHolder worker;
  worker.SetEnabled(true);
  dbclient::SignalWorkerThread(worker);
  std::string caught;
  try {
    dbclient::RaiseClientError(33);
  } catch (const dbclient::EVdError& error) {
    caught = error.what();
  }
  Report("helpers [" + text + "] " + dbclient::ScaledInt64ToText(2, runtime::FormatSettings.DecimalSeparator, 12345) +
         " " + dbclient::FullComponentName(&query) + " " + dbclient::AsciiUpperCase("abc") + " woken " +
         std::to_string(worker.EventIsSet() ? 1 : 0) + " [" + caught + "]");
}

// A TIME given a value within the last half millisecond of a day.
void TimeAtTheEndOfTheDay() {
  Session session("time.fdb", "UTF8", "UTF8");
  session.Run("CREATE TABLE TT (T TIME)");
  session.transaction.Commit();
  session.transaction.StartTransaction();
  TVdSqlQuery insert;
  session.Query(insert, "INSERT INTO TT (T) VALUES (:T)");
  insert.Prepare();
  insert.UserParams().ByName("T")->SetAsDateTime(0.99999999999);
  sqllayer::Execute(insert);
  TVdSqlQuery select;
  session.Query(select, "SELECT CAST(T AS VARCHAR(13)) FROM TT");
  select.Prepare();
  sqllayer::Execute(select);
  Report("time " + (sqllayer::Fetch(select) ? select.GetColumns().Var(0).AsString() : std::string("none")));
}

}  // namespace
}  // namespace consumer

int main(int argc, char** argv) {
  using namespace consumer;
  if (argc != 3) return 2;
  g_server = argv[1];
  g_folder = argv[2];
  try {
    AttachAndRun();
    ParameterInAMacroValue();
    MultiByteFixedText();
    FixedTextArray("utf8 char(3)[2]", "CHAR(3)[2]", {"ab", "\xC3\xA9\xE2\x82\xAC"});
    FixedTextArray("win1252 char(3)[2]", "CHAR(3)[2] CHARACTER SET WIN1252", {"ab", "\xC3\xA9"});
    ParameterValues();
    WhatTheHeaderBrings();
    TextBlobs();
    TimeAtTheEndOfTheDay();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
