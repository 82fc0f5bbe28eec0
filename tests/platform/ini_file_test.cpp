// The rules of reading and writing single values of an INI file.
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, and every path is made through it, so files never meet
// across tests.
class IniFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (scratch_.Path() / name).string(); }

  // Put and Get work in binary mode, so CR LF endings and leading bytes reach and leave the file
  // unchanged.
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testsupport::ScratchFolder scratch_;
};

// Each line of the sample serves one case below: a comment, a key before any section, blanks
// around a key and value, an empty value, a second "=", a line with no "=", a repeated key, a
// second section whose name differs only in case, a keyless section, CR LF endings, and a header
// with an inner "]" and blanks around it.
constexpr const char* kSample =
    "; settings of the tests\n"
    "Stray=before any section\n"
    "[Main]\n"
    "User=SYSDBA\n"
    "  Server  =  127.0.0.1  \n"
    "Pass=\n"
    "Expr=a=b\n"
    "a line without an equals sign\n"
    "; Comment=not a key\n"
    "User=second of the name\n"
    "[main]\n"
    "Other=in a second section of the name\n"
    "[Empty]\n"
    "\n"
    "[Windows]\r\n"
    "Key=crlf\r\n"
    "  [Task]Name]  \n"
    "K=bracket\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;  // with the default "(default)"
};

TEST_F(IniFileTest, ReadsValuesByTheProfileRules) {
  const std::string path = PathOf("sample.ini");
  Put(path, kSample);
  const platform::IniFile ini(path);
  const ReadCase cases[] = {
      {"Main", "User", "SYSDBA"},
      {"MAIN", "user", "SYSDBA"},                     // names match without regard to case
      {"Main", "Server", "127.0.0.1"},                // blanks around key and value dropped
      {"Main", "Pass", ""},                           // present but empty is not the default
      {"Main", "Expr", "a=b"},                        // the value runs from the first "="
      {"Main", "Missing", "(default)"},               // missing key
      {"Main", "; Comment", "(default)"},             // comment lines hold no keys
      {"main", "Other", "(default)"},                 // the first section of a name counts
      {"Nowhere", "User", "(default)"},               // missing section
      {"", "Stray", "(default)"},                     // lines before any section belong to none
      {"Windows", "Key", "crlf"},                     // CR LF lines
      {"Task]Name", "K", "bracket"},                  // the name runs to the last "]"
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ini.Read(c.section, c.key, "(default)"), c.expected) << c.section << " / " << c.key;
  }

  // SectionExists needs at least one key, so Empty counts as missing, while SectionNames lists
  // every header in file order, keyless ones and case-variant repeats such as Main and main
  // included.
  EXPECT_TRUE(ini.SectionExists("main"));
  EXPECT_TRUE(ini.SectionExists("Windows"));
  EXPECT_FALSE(ini.SectionExists("Empty")) << "a section without keys counts as missing";
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Main", "main", "Empty", "Windows", "Task]Name"}));
}

TEST_F(IniFileTest, MissingFileReadsAsDefaultsAndHasNoSections) {
  const platform::IniFile ini(PathOf("absent.ini"));
  EXPECT_EQ(ini.Read("Main", "User", "x"), "x");
  EXPECT_EQ(ini.Read("Main", "User"), "");
  EXPECT_FALSE(ini.SectionExists("Main"));
  EXPECT_TRUE(ini.SectionNames().empty());
  // Erasing from a file that does not exist succeeds, since there is nothing to remove.
  EXPECT_TRUE(ini.EraseSection("Main"));
  EXPECT_FALSE(fs::exists(ini.Path())) << "erasing from a missing file creates none";
}

// The value is 3000 letters cycling from a to z; the read must give exactly its first 2047
// characters while the file holds all 3000.
TEST_F(IniFileTest, LongValueReadsAsItsFirst2047Characters) {
  const platform::IniFile ini(PathOf("long.ini"));
  std::string value;
  for (int i = 0; i < 3000; ++i) value.push_back(static_cast<char>('a' + i % 26));
  ASSERT_TRUE(ini.Write("Task", "Location", value));
  EXPECT_EQ(ini.Read("Task", "Location"), value.substr(0, 2047));
  EXPECT_NE(Get(ini.Path()).find(value), std::string::npos) << "the file keeps the whole value";
}

TEST_F(IniFileTest, WritesAndErasesTouchOnlyTheirOwnLines) {
  const std::string path = PathOf("edit.ini");
  Put(path,
      "; keep me\n"
      "[A]\n"
      "x=1\n"
      "  odd line  \n"
      "\n"
      "[Empty]\n"
      "\n"
      "[B]\n"
      "y=2");
  const platform::IniFile ini(path);
  ASSERT_TRUE(ini.Write("a", "X", "9"));       // replaces the line of the key
  ASSERT_TRUE(ini.Write("A", "z", " 3 "));     // after the section's last key
  ASSERT_TRUE(ini.Write("Empty", "k", "v"));  // right below a keyless header
  ASSERT_TRUE(ini.Write("B", "w", ""));       // after a last line without "\n"
  ASSERT_TRUE(ini.Write("New", "n", "1"));    // a new section at the end
  // The key's line is rewritten with the key spelled as now given, X, and a new key goes right
  // after the section's last key line, ahead of the odd line and the blank line that follow it.
  EXPECT_EQ(Get(path),
            "; keep me\n"
            "[A]\n"
            "X=9\n"
            "z= 3 \n"
            "  odd line  \n"
            "\n"
            "[Empty]\n"
            "k=v\n"
            "\n"
            "[B]\n"
            "y=2\n"
            "w=\n"
            "[New]\n"
            "n=1\n");
  // The value is stored as " 3 " but read back trimmed, by the same rule that drops blanks around
  // values on reading.
  EXPECT_EQ(ini.Read("A", "z"), "3");

  // Erasing matches the name without regard to case and removes the header with every line up to
  // the next header, the odd line and the blank line included; erasing a missing section still
  // succeeds and leaves the file as it was.
  ASSERT_TRUE(ini.EraseSection("a"));
  ASSERT_TRUE(ini.EraseSection("Nowhere"));
  EXPECT_EQ(Get(path),
            "; keep me\n"
            "[Empty]\n"
            "k=v\n"
            "\n"
            "[B]\n"
            "y=2\n"
            "w=\n"
            "[New]\n"
            "n=1\n");
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Empty", "B", "New"}));
}

TEST_F(IniFileTest, FileFromAWindowsEditorKeepsItsForm) {
  const std::string path = PathOf("crlf.ini");
  // The three leading bytes are kept before the first header but are not part of the section name,
  // and every added line ends in CR LF like the lines already there.
  Put(path, "\xEF\xBB\xBF[A]\r\nx=1\r\n");
  const platform::IniFile ini(path);
  EXPECT_EQ(ini.SectionNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(ini.Read("A", "x"), "1");
  ASSERT_TRUE(ini.Write("A", "y", "2"));
  ASSERT_TRUE(ini.Write("B", "z", "3"));
  EXPECT_EQ(Get(path), "\xEF\xBB\xBF[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
}

TEST_F(IniFileTest, RefusesWhatALineCannotHold) {
  const std::string path = PathOf("refuse.ini");
  Put(path, "[A]\nx=1\n");
  const platform::IniFile ini(path);
  // Each refused write would put a line break, a "=" in a key or a blank key into the file; the
  // first would add a section [B] with its own key.
  EXPECT_FALSE(ini.Write("A", "x", "1\n[B]\nPass=injected"));
  EXPECT_FALSE(ini.Write("A", "x", "1\r2"));
  EXPECT_FALSE(ini.Write("A\n[B", "x", "1"));
  EXPECT_FALSE(ini.Write("A", "k=v", "1"));
  EXPECT_FALSE(ini.Write("A", " ", "1"));
  EXPECT_EQ(Get(path), "[A]\nx=1\n");
}

TEST_F(IniFileTest, NewFileIsPrivateAndRewritesKeepModeOwnerAndLink) {
  // A zero umask lets the check see only the mode the code asks for, 0600; the mask is put back
  // before the ASSERT, which would otherwise return with the mask still zero.
  const mode_t oldMask = ::umask(0);
  const platform::IniFile fresh(PathOf("fresh.ini"));
  const bool written = fresh.Write("A", "Pass", "secret");
  ::umask(oldMask);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(fresh.Path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A shared file of another owner (a privileged copy rewriting a user's
  // file), reached through a symbolic link.
  const std::string target = PathOf("shared.ini");
  // Changing the owner needs a privileged process; the rewrite through the link must leave the
  // link a link and keep the target's mode 0640, owner and group.
  Put(target, "[A]\nx=1\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  const std::string link = PathOf("link.ini");
  fs::create_symlink(target, link);
  ASSERT_TRUE(platform::IniFile(link).Write("A", "y", "2"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Get(target), "[A]\nx=1\ny=2\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(IniFileTest, WritesFailWhereTheFileCannotBeWritten) {
  // Below a regular file no file can exist, whoever writes.
  const std::string plain = PathOf("plain");
  Put(plain, "");
  const platform::IniFile underFile(plain + "/vardeck.ini");
  EXPECT_FALSE(underFile.Write("A", "x", "1"));
  EXPECT_FALSE(underFile.EraseSection("A"));

  // A folder and a file of root's that the user nobody may only read.
  const fs::path closed = scratch_.Path() / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string inClosed = (closed / "vardeck.ini").string();
  const std::string readOnly = PathOf("readonly.ini");
  Put(readOnly, "[A]\nx=1\n");
  // Mode 0604: others, the user nobody among them, may read the file but not write it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

  // Each bit of the result stands for one expectation broken as nobody: 1 for a file made in the
  // closed folder, 2 and 4 for a change to the read-only file, 8 for a read that failed; 0 means
  // all held.
  const int failures = testsupport::RunAsNobody([&] {
    int failed = 0;
    if (platform::IniFile(inClosed).Write("A", "x", "1")) failed |= 1;
    if (platform::IniFile(readOnly).Write("A", "y", "2")) failed |= 2;
    if (platform::IniFile(readOnly).EraseSection("A")) failed |= 4;
    if (platform::IniFile(readOnly).Read("A", "x") != "1") failed |= 8;
    return failed;
  });
  EXPECT_EQ(failures, 0);
  // The failed write leaves no file in the closed folder, and the read-only file keeps its bytes.
  EXPECT_FALSE(fs::exists(inClosed));
  EXPECT_EQ(Get(readOnly), "[A]\nx=1\n");
}

// The user nobody owns the file but may not add a file to its folder: the
// file itself is rewritten, growing and shrinking, and nothing is left beside it.
TEST_F(IniFileTest, AWritableFileInAFolderThatTakesNoNewFileIsRewrittenInPlace) {
  const fs::path closed = scratch_.Path() / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string path = (closed / "vardeck.ini").string();
  Put(path, "[A]\nx=1\n[B]\ny=2\n");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);

  const int failures = testsupport::RunAsNobody([&] {
    const platform::IniFile file(path);
    int failed = 0;
    // CanWrite must report true here even though no new file can be made in the folder.
    if (!file.CanWrite()) failed |= 1;
    if (!file.Write("A", "x", "a longer value")) failed |= 2;
    if (!file.EraseSection("B")) failed |= 4;
    return failed;
  });
  EXPECT_EQ(failures, 0);
  // This result shows that the write grew the file and the erase then shrank it, with no old tail
  // left behind the shorter text.
  EXPECT_EQ(Get(path), "[A]\nx=a longer value\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(closed), fs::directory_iterator()), 1) << "a file was left";
}

}  // namespace
