// Text blobs of a WIN1251 database in WIN1251, ISO8859_1 and UTF8, on
// connections in WIN1251, ISO8859_1, WIN1252, NONE and UTF8. Wide text given
// to a parameter is stored as its characters in the blob's own set (its bytes
// read back cast to OCTETS) or refused with nothing stored where that set, or
// the connection's that every parameter passes through, lacks one of them; rows that isql wrote from hexadecimal literals, and the
// rows the layer wrote, read back wide as their characters, and through a
// dataset's memo field under TextIsUtf8 as their UTF-8 text. Each connection
// reports "as their characters" or what it found otherwise.
#include "text_blobs.h"

#include <vardeck/sql.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "session.h"

namespace consumer {
namespace {

// The blob columns of TB and their character sets.
constexpr int kColumnCount = 3;
const char* const kColumns[kColumnCount] = {"W", "L", "U"};
const char* const kColumnSets[kColumnCount] = {"WIN1251", "ISO8859_1", "UTF8"};

struct BlobText {
  std::u16string wide;
  // Its bytes in hexadecimal digits in WIN1251, ISO8859_1, UTF8 and WIN1252;
  // nullptr where the set lacks one of its characters.
  const char* bytes[kColumnCount + 1];
};

const BlobText kTexts[] = {
    {u"plain text", {"706C61696E2074657874", "706C61696E2074657874", "706C61696E2074657874", "706C61696E2074657874"}},
    {u"Привет", {"CFF0E8E2E5F2", nullptr, "D09FD180D0B8D0B2D0B5D182", nullptr}},
    {u"Café", {nullptr, "436166E9", "436166C3A9", "436166E9"}},
    {u"€5", {"8835", nullptr, "E282AC35", "8035"}},
};

const char* const kConnections[] = {"WIN1251", "ISO8859_1", "WIN1252", "NONE", "UTF8"};

constexpr const char* kDatabase = "blobs.fdb";
constexpr int kFirstIsqlId = 1000;

// Whether the server can hand `text` over on a connection in `connection`:
// NONE and UTF8 take every character, another set only its own.
bool Carries(const BlobText& text, const std::string& connection) {
  if (connection == "NONE" || connection == "UTF8") return true;
  const std::string sets[] = {"WIN1251", "ISO8859_1", "UTF8", "WIN1252"};
  for (int i = 0; i <= kColumnCount; ++i) {
    if (sets[i] == connection) return text.bytes[i] != nullptr;
  }
  return false;
}

void RunIsql(const std::string& sql) {
  const std::string script = g_folder + "/blobs.sql";
  FILE* file = std::fopen(script.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot write " + script);
  std::fputs(("SET BAIL ON;\n" + sql + "COMMIT;\n").c_str(), file);
  std::fclose(file);
  FILE* pipe = ::popen(("isql-fb -q -i '" + script + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run isql-fb");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (::pclose(pipe) != 0 || !output.empty()) throw std::runtime_error("isql-fb: " + output);
}

// The database with the table TB, and one row per text written by isql from
// its bytes (NULL where a column's set lacks a character).
void CreateTheDatabase() {
  std::string sql = "CREATE DATABASE '" + DatabaseName(kDatabase) +
                    "' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1251;\n"
                    "CREATE TABLE TB (ID INTEGER NOT NULL, W BLOB SUB_TYPE TEXT CHARACTER SET WIN1251, "
                    "L BLOB SUB_TYPE TEXT CHARACTER SET ISO8859_1, U BLOB SUB_TYPE TEXT CHARACTER SET UTF8);\n"
                    "COMMIT;\n";
  int id = kFirstIsqlId;
  for (const BlobText& text : kTexts) {
    sql += "INSERT INTO TB VALUES (" + std::to_string(id++);
    for (int c = 0; c < kColumnCount; ++c) {
      sql += text.bytes[c] == nullptr ? std::string(", NULL")
                                      : std::string(", CAST(x'") + text.bytes[c] + "' AS VARCHAR(40) CHARACTER SET " +
                                            kColumnSets[c] + ")";
    }
    sql += ");\n";
  }
  RunIsql(sql);
}

// A row of TB that holds `text` in column `column`.
struct StoredText {
  int id;
  int column;
  const BlobText& text;
};

class ConnectionFindings {
 public:
  explicit ConnectionFindings(const std::string& connection)
      : connection_(connection), session_(kDatabase, "", connection) {}

  // Writes every text into every column as wide text and checks what the
  // server holds.
  void Write(int& id, std::vector<StoredText>& stored) {
    for (int c = 0; c < kColumnCount; ++c) {
      TVdSqlQuery insert;
      session_.Query(insert, std::string("INSERT INTO TB (ID, ") + kColumns[c] + ") VALUES (:ID, :V)");
      insert.Prepare();
      for (const BlobText& text : kTexts) {
        const std::string name = Utf8(text.wide) + " into " + kColumns[c];
        insert.UserParams().ByName("ID")->SetAsInteger(++id);
        insert.UserParams().ByName("V")->SetAsWideString(text.wide);
        // Parameters pass through the connection's set: a character that it
        // lacks is refused too, whatever the blob's set.
        const bool storable = text.bytes[c] != nullptr && Carries(text, connection_);
        try {
          sqllayer::Execute(insert);
        } catch (const std::exception& error) {
          if (storable) Fault(name + " refused: " + OneLine(error.what()));
          if (Value("SELECT COUNT(*) FROM TB WHERE ID = " + std::to_string(id)) != "0") Fault(name + " left a row");
          continue;
        }
        const std::string held = Hex(Value(std::string("SELECT CAST(") + kColumns[c] +
                                           " AS VARCHAR(40) CHARACTER SET OCTETS) FROM TB WHERE ID = " +
                                           std::to_string(id)));
        if (!storable || held != text.bytes[c]) {
          Fault(name + " stored " + held);
        } else {
          stored.push_back({id, c, text});
        }
      }
    }
    session_.transaction.Commit();
    session_.transaction.StartTransaction();
  }

  // Reads every stored text that this connection can carry back wide, in a
  // transaction that sees what the other connections wrote.
  void Read(const std::vector<StoredText>& stored) {
    session_.transaction.Commit();
    session_.transaction.StartTransaction();
    for (const StoredText& row : stored) {
      if (!Carries(row.text, connection_)) continue;
      TVdSqlQuery select;
      session_.Query(select,
                     std::string("SELECT ") + kColumns[row.column] + " FROM TB WHERE ID = " + std::to_string(row.id));
      select.Prepare();
      sqllayer::Execute(select);
      if (!sqllayer::Fetch(select)) throw std::runtime_error("no row " + std::to_string(row.id));
      const std::string read = Utf8(select.GetColumns().Var(0).AsWideString());
      if (read != Utf8(row.text.wide)) Fault("row " + std::to_string(row.id) + " " + kColumns[row.column] + " read " + read);
    }
  }

  // The memo fields of a dataset under TextIsUtf8 over the rows isql wrote
  // that this connection can carry.
  void ReadMemos() {
    int id = kFirstIsqlId - 1;
    for (const BlobText& text : kTexts) {
      ++id;
      if (!Carries(text, connection_)) continue;
      runtime::TComponent module;
      auto& data_set = runtime::MakeOwned<sqllayer::TVdSqlDataSet>(module);
      data_set.SetDatabase(&session_.database);
      data_set.SetTransaction(&session_.transaction);
      data_set.SelectQuery().SQL().Add("SELECT W, L, U FROM TB WHERE ID = " + std::to_string(id));
      data_set.SetTextIsUtf8(true);
      data_set.Open();
      for (int c = 0; c < kColumnCount; ++c) {
        if (text.bytes[c] == nullptr) continue;
        const runtime::TField* field = data_set.FindField(kColumns[c]);
        const std::string read = field == nullptr ? "no field" : field->AsString();
        if (read != Utf8(text.wide)) Fault(Utf8(text.wide) + " memo " + kColumns[c] + " read " + Hex(read));
      }
    }
  }

  void Report() const { consumer::Report("text blobs, " + connection_ + " connection:" + (faults_.empty() ? " as their characters" : faults_)); }

 private:
  static std::string Utf8(const std::u16string& text) { return runtime::Utf16ToUtf8(text); }
  static std::string OneLine(std::string text) {
    for (char& c : text) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
  }
  void Fault(const std::string& fault) { faults_ += " [" + fault + "]"; }
  // The first column of the first row as text.
  std::string Value(const std::string& sql) {
    TVdSqlQuery query;
    session_.Query(query, sql);
    query.Prepare();
    sqllayer::Execute(query);
    return sqllayer::Fetch(query) ? query.GetColumns().Var(0).AsString() : std::string();
  }

  std::string connection_;
  Session session_;
  std::string faults_;
};

}  // namespace

void TextBlobs() {
  CreateTheDatabase();
  std::vector<StoredText> stored;
  int id = kFirstIsqlId;
  for (const BlobText& text : kTexts) {
    for (int c = 0; c < kColumnCount; ++c) {
      if (text.bytes[c] != nullptr) stored.push_back({id, c, text});
    }
    ++id;
  }
  std::vector<std::unique_ptr<ConnectionFindings>> connections;
  int written_id = 0;
  for (const char* connection : kConnections) {
    connections.push_back(std::make_unique<ConnectionFindings>(connection));
    connections.back()->Write(written_id, stored);
  }
  for (const auto& findings : connections) {
    findings->Read(stored);
    findings->ReadMemos();
    findings->Report();
  }
}

}  // namespace consumer
