// A real backup of about 200 MB, made by the local database server in the
// test, compressed on every core: every peer inflates it to the backup byte
// for byte, it is within 1% of pigz's size at the same level, and its
// progress comes in order from the calling thread.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/archive/compressed_backup.h"
#include "tests/app/archive/archive_files.h"
#include "tests/support/firebird_server.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace archivetest;

// Rows of names, amounts, times and text keys, as an order table holds them:
// 240,000 rows give a backup of about 200 MB.
void CreateOrders(const std::string& database) {
  // PAGE_SIZE goes just before the last semicolon, so the helper's CREATE DATABASE statement gets
  // 16 KiB pages.
  std::string create = testsupport::CreateDatabaseStatement(database);
  create.insert(create.rfind(';'), " PAGE_SIZE 16384");
  // SET TERM switches isql's terminator to ^ so the semicolons inside EXECUTE BLOCK do not end the
  // statement; each row's BODY joins twelve hashed fragments, so the data varies without being
  // random.
  testsupport::RunIsql(create +
                       "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT NUMERIC(18,2), MADE TIMESTAMP,"
                       " NAME VARCHAR(60), BODY VARCHAR(1000));\n"
                       "COMMIT;\nSET TERM ^;\n"
                       "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE s VARCHAR(1000); DECLARE k INTEGER;\n"
                       "BEGIN WHILE (i < 240000) DO BEGIN\n"
                       "  s = ''; k = 0;\n"
                       "  WHILE (k < 12) DO BEGIN s = s || 'customer ' || MOD(HASH(:i * 12 + :k), 100000) || ' ' ||"
                       " HASH('a' || :i || '-' || :k) || HASH('b' || :i || '-' || :k) || HASH('c' || :i || '-' || :k);"
                       " k = k + 1; END\n"
                       "  INSERT INTO ORDERS VALUES (:i, MOD(HASH(:i), 100000000) / 100.0,"
                       " DATEADD(SECOND, :i, TIMESTAMP '2020-01-01'), 'name ' || MOD(HASH('n' || :i), 1000), :s);"
                       " i = i + 1;\n"
                       "END END^\nSET TERM ;^\n");
}

// cmp -s prints nothing and exits with 0 only when both files hold the same bytes.
bool SameFiles(const fs::path& one, const fs::path& other) {
  return Shell("cmp -s '" + one.string() + "' '" + other.string() + "'");
}

TEST(RealBackup, CompressesOnEveryCoreIntoAStreamEveryPeerReads) {
  // Without an answering server the test fails instead of being skipped.
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::ScratchFolder scratch;
  const fs::path database = scratch.Path() / "orders.fdb";
  const fs::path backup = scratch.Path() / "orders.gbk";
  CreateOrders(database.string());
  // The backup is made through the server's service manager, so the server writes the .gbk file.
  ASSERT_TRUE(Shell(std::string("fbsvcmgr ") + testsupport::kServerHost + ":service_mgr user " + testsupport::kUser +
                    " password " + testsupport::kPassword + " action_backup dbname '" + database.string() +
                    "' bkp_file '" + backup.string() + "'"));
  // A smaller backup would not keep every core busy for long.
  ASSERT_GT(fs::file_size(backup), 150'000'000u);

  std::vector<std::pair<std::string, std::thread::id>> reports;
  std::string name = backup.string();
  // The callback answers true and records each report with its thread, checked below against the
  // calling thread.
  app::CompressBackupFile(name, std::make_unique<app::TStreamProgressAdapter>([&](const std::string& text, bool, bool) {
                            reports.emplace_back(text, std::this_thread::get_id());
                            return true;
                          }));
  const fs::path compressed = scratch.Path() / "orders.fbkz";
  ASSERT_EQ(name, compressed.string());
  ASSERT_GE(reports.size(), 5u);
  EXPECT_EQ(reports.back().first, "100%");
  for (const auto& report : reports) EXPECT_EQ(report.second, std::this_thread::get_id()) << report.first;

  // pigz with -z reads the zlib form, so a third independent inflater must give back the backup.
  ASSERT_TRUE(Shell("pigz -d -z -c '" + compressed.string() + "' > '" + (scratch.Path() / "pigz.out").string() + "'"));
  EXPECT_TRUE(SameFiles(scratch.Path() / "pigz.out", backup));
  fs::remove(scratch.Path() / "pigz.out");
  ASSERT_TRUE(PythonInflate(compressed, scratch.Path() / "python.out"));
  EXPECT_TRUE(SameFiles(scratch.Path() / "python.out", backup));
  fs::remove(scratch.Path() / "python.out");
  // name is now orders.fbk, compared with the original backup.
  app::DecompressBackupFile(name, nullptr);
  EXPECT_TRUE(SameFiles(name, backup));

  // pigz at level 6 is the size reference; ours must come within 1% of pigz's size.
  ASSERT_TRUE(Shell("pigz -z -6 -c '" + backup.string() + "' > '" + (scratch.Path() / "pigz.zz").string() + "'"));
  const double ours = static_cast<double>(fs::file_size(compressed));
  const double pigz = static_cast<double>(fs::file_size(scratch.Path() / "pigz.zz"));
  EXPECT_LT(std::abs(ours - pigz), pigz / 100) << "ours " << ours << " bytes, pigz " << pigz << " bytes";
}

}  // namespace
