// The README's recipes as an administrator runs them, as root and without
// sudo: the task written by hand into the settings file, the first runs of
// the program, and the restore of a compressed backup by hand with the
// server's own tool. Each code block is taken from the README and run by bash
// as it stands, with only the README's paths, the server's address and the
// backup's name replaced by the test's own (and no scheduled job made, which
// would change root's crontab). The restore by hand runs under root's usual
// umask 022 and must leave nothing that another user can read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/scheduler/run_program.h"
#include "tests/app/cli/backup_task_fixture.h"
#include "tests/support/run_as_nobody.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The code block of the README that holds `line`; empty when there is none.
std::string CodeBlockWith(const std::string& line) {
  const std::string readme = ReadFile(fs::path(VARDECK_SOURCE_DIR) / "README.md");
  const size_t at = readme.find(line);
  if (at == std::string::npos) return {};
  const size_t start = readme.rfind("```\n", at);
  const size_t end = readme.find("\n```", at);
  return readme.substr(start + 4, end + 1 - (start + 4));
}

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& replacements) {
  for (const auto& [from, to] : replacements) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

platform::ProgramResult Bash(const std::string& script, const fs::path& folder) {
  return platform::RunProgram({"/bin/bash", "-c", "set -e; cd '" + folder.string() + "'\n" + script});
}

// Every file below folder, by path.
std::set<fs::path> FilesBelow(const fs::path& folder) {
  std::set<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(entry.path());
  return files;
}

class ReadmeRecipe : public BackupTaskTest {};

TEST_F(ReadmeRecipe, ATaskWrittenByHandRunsAndItsBackupRestoresByHand) {
  ASSERT_EQ(::geteuid(), 0u) << "the recipes are root's";
  const fs::path repository = scratch_.Path() / "srv" / "backups";
  const std::string task_recipe = CodeBlockWith("phrase='");
  ASSERT_THAT(task_recipe, HasSubstr("/opt/vardeck/bin/vardeck Nightly"));
  EXPECT_THAT(task_recipe, Not(HasSubstr("sudo")));
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"/opt/vardeck/bin/vardeck", program_.Program().string()},
      {"Server=127.0.0.1", std::string("Server=") + kServerHost},
      {"/srv/backups", repository.string()},
      {"/srv/data/sales.fdb", database_.string()},
  };
  const std::string without_job = std::regex_replace(task_recipe, std::regex(".*/CREATESCHEDULE.*\n"), "");

  const platform::ProgramResult made = Bash(Replaced(without_job, paths), scratch_.Path());

  ASSERT_EQ(made.exit_status, 0) << made.errors;
  const std::string log = ReadFile(repository / "vardeck.log");
  EXPECT_THAT(log, AllOf(HasSubstr(kComplete), Not(HasSubstr(kFailed)))) << log;
  const std::string backup = ReadFile(program_.IniFile()).substr(ReadFile(program_.IniFile()).find("LastBackup=") + 11);
  const fs::path compressed = backup.substr(0, backup.find('\n'));
  ASSERT_EQ(compressed.extension(), ".fbkz");

  const std::string restore_recipe = CodeBlockWith("pigz -d -z < ");
  ASSERT_THAT(restore_recipe, HasSubstr("gbak -c"));
  const fs::path data = scratch_.Path() / "srv" / "data";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::all | fs::perms::sticky_bit);
  const std::string host = kServerHost;
  const std::set<fs::path> before = FilesBelow(scratch_.Path());
  const platform::ProgramResult restored =
      Bash("umask 022\n" + Replaced(restore_recipe, {{"26.12.12_2257_sales~1.fbkz", compressed.string()},
                                                     {"127.0.0.1:", host + ":"},
                                                     {"/srv/data", data.string()}}),
           scratch_.Path());

  ASSERT_EQ(restored.exit_status, 0) << restored.errors;
  EXPECT_THAT(RunIsql(ConnectStatement((data / "sales-restored.fdb").string()) + "SELECT NAME FROM CUSTOMER;\n"),
              HasSubstr("Ada"));
  const std::set<fs::path> after = FilesBelow(scratch_.Path());
  ASSERT_TRUE(after.contains(scratch_.Path() / "sales.gbk"));
  for (const fs::path& file : after) {
    if (before.contains(file)) continue;
    EXPECT_EQ(RunAsNobody([&] { return ::open(file.c_str(), O_RDONLY | O_NOFOLLOW) >= 0 ? 0 : 1; }), 1)
        << file << " may be read by another user";
  }
}

}  // namespace
}  // namespace testsupport
