// Parameters, switches, the raw command-line text and the settings file's path.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/command_line_text.h"
#include "app/cli/program_path.h"
#include "app/common/app_message.h"
#include "platform/message_box.h"
#include "tests/support/message_box_recorder.h"

namespace apptest {
namespace {

using Arguments = std::vector<std::string>;

// Index 0 is the program itself and never matches, so the first argument is 1 and a miss is -1.
// Only a slash or dash with the whole name counts, with no prefix, suffix or value. Of two equal
// switches the first index is given, and the search ends at the first empty parameter.
TEST(CmdSwitchIndex, MatchesWholeNamesWithSlashOrDashWithoutRegardToCase) {
  struct Case {
    Arguments arguments;
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {{"vardeck", "/HELP"}, "HELP", 1},
      {{"vardeck", "-help"}, "HELP", 1},
      {{"vardeck", "/MailPassword", "task"}, "MAILPASSWORD", 1},
      {{"vardeck", "task", "-?"}, "?", 2},
      {{"vardeck", "/elevated", "/ELEVATED"}, "elevated", 1},
      {{"vardeck", "/CREATESCHEDULE2"}, "CREATESCHEDULE", -1},
      {{"vardeck", "/CREATESCHEDULE"}, "CREATESCHEDULE2", -1},
      {{"vardeck", "/HEL"}, "HELP", -1},
      {{"vardeck", "HELP"}, "HELP", -1},
      {{"vardeck", "\\HELP"}, "HELP", -1},
      {{"vardeck", "/HELP:yes"}, "HELP", -1},
      {{"vardeck", "/HELP=1"}, "HELP", -1},
      {{"vardeck", "//HELP"}, "HELP", -1},
      {{"/HELP"}, "HELP", -1},
      {{"vardeck", "task", "", "/HELP"}, "HELP", -1},
  };
  for (const auto& c : cases) {
    app::SetCommandLine(c.arguments);
    std::string shown;
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(app::CmdSwitchIndex(c.name), c.expected) << shown << " " << c.name;
    // HasCmdSwitch must agree with the index in every case.
    EXPECT_EQ(app::HasCmdSwitch(c.name), c.expected >= 0) << shown << " " << c.name;
  }
}

// The empty third argument ends the list: ParamCount is 2 and ParamStr(4) is empty although "c"
// follows; an index past the end also gives an empty string.
TEST(ParamCount, StopsAtTheFirstEmptyParameter) {
  app::SetCommandLine({"vardeck", "a", "b", "", "c"});
  EXPECT_EQ(app::ParamCount(), 2);
  EXPECT_EQ(app::ParamStr(0), "vardeck");
  EXPECT_EQ(app::ParamStr(2), "b");
  EXPECT_EQ(app::ParamStr(4), "");
  EXPECT_EQ(app::ParamStr(9), "");

  app::SetCommandLine({"vardeck"});
  EXPECT_EQ(app::ParamCount(), 0);
}

// stop is the offset where scanning ended. Quotes are consumed but dropped from the token, so a"b
// c"d e yields "ab cd" and stops at 7, the blank after d. A leading blank yields nothing at 0, an
// open quote runs to the end, and a tab or NUL ends the token.
TEST(ScanCmdToken, ScansOneTokenWithQuotesRemoved) {
  struct Case {
    std::string_view source;
    std::string token;
    size_t stop;
  };
  const Case cases[] = {
      {"abc def", "abc", 3},
      {"abc", "abc", 3},
      {"\"/opt/my apps/vardeck\" /HELP", "/opt/my apps/vardeck", 22},
      {"a\"b c\"d e", "ab cd", 7},
      {"\"\" x", "", 2},
      {"  abc", "", 0},
      {"a\tb", "a", 1},
      {"\"open quote runs to the end", "open quote runs to the end", 27},
      {"caf\xC3\xA9 x", "caf\xC3\xA9", 5},
      {std::string_view("ab\0cd", 5), "ab", 2},
  };
  for (const auto& c : cases) {
    std::string token;
    // Preset to 99 so the test sees the count overwritten; the count is the token's length without
    // its quotes.
    size_t count = 99;
    EXPECT_EQ(app::ScanCmdToken(c.source, &token, count), c.stop) << c.source;
    EXPECT_EQ(token, c.token) << c.source;
    EXPECT_EQ(count, c.token.size()) << c.source;

    size_t counted = 99;
    // With no token to fill, the scan still stops and counts the same.
    EXPECT_EQ(app::ScanCmdToken(c.source, nullptr, counted), c.stop) << c.source;
    EXPECT_EQ(counted, c.token.size()) << c.source;
  }
}

// The result is the offset of the rest; tab, CR and LF count as blanks, and a leading blank gives
// an empty first token with the rest starting after that blank.
TEST(SplitFirstToken, SkipsTheBlanksBehindTheTokenAndKeepsTheRestAsWritten) {
  struct Case {
    std::string_view text;
    std::string first;
    std::string_view rest;
  };
  const Case cases[] = {
      {"vardeck  /MAILPASSWORD task", "vardeck", "/MAILPASSWORD task"},
      {"\"/opt/my apps/vardeck\" \"my task\"  /elevated", "/opt/my apps/vardeck",
       "\"my task\"  /elevated"},
      {"vardeck", "vardeck", ""},
      {"vardeck \t\r\n x", "vardeck", "x"},
      {"vardeck \xC3\xA9t\xC3\xA9", "vardeck", "\xC3\xA9t\xC3\xA9"},
      {" vardeck", "", "vardeck"},
  };
  for (const auto& c : cases) {
    // Preset so that an empty expected token shows it was really overwritten.
    std::string first = "previous";
    size_t rest = app::SplitFirstToken(c.text, first);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(c.text.substr(rest), c.rest) << c.text;
  }
}

TEST(GetCommandLineTail, GivesTheArgumentsAsTypedAfterTheProgramPath) {
  struct Case {
    Arguments arguments;
    std::string tail;
  };
  const Case cases[] = {
      {{"vardeck"}, ""},
      {{"/opt/my apps/vardeck", "/RESTORE", "/data/my backup.gbk"},
       "/RESTORE \"/data/my backup.gbk\""},
      {{"/usr/bin/vardeck", "Nightly", "/elevated"}, "Nightly /elevated"},
      {{"vardeck", ""}, "\"\""},
      {{"vardeck", "a\\b"}, "a\\b"},
      {{"vardeck", "say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"vardeck", "C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
      {{"vardeck", "tab\there"}, "\"tab\there\""},
  };
  for (const auto& c : cases) {
    app::SetCommandLine(c.arguments);
    EXPECT_EQ(app::GetCommandLineTail(), c.tail) << app::JoinCommandLine(c.arguments);
  }
}

// Only the last extension is replaced: a dot in a folder name or at the start of the file name is
// no extension, and a trailing dot is replaced too.
TEST(IniFileNameFor, ReplacesTheExtensionOfTheProgramsFileNameOrAppendsOne) {
  struct Case {
    const char* program;
    const char* ini;
  };
  const Case cases[] = {
      {"/usr/local/bin/vardeck", "/usr/local/bin/vardeck.ini"},
      {"/opt/vardeck/vardeck.bin", "/opt/vardeck/vardeck.ini"},
      {"/opt/vardeck-1.2/vardeck", "/opt/vardeck-1.2/vardeck.ini"},
      {"/opt/vardeck/vardeck.old.bin", "/opt/vardeck/vardeck.old.ini"},
      {"/opt/vardeck/vardeck.", "/opt/vardeck/vardeck.ini"},
      {"/opt/vardeck/.vardeck", "/opt/vardeck/.vardeck.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::IniFileNameFor(c.program), c.ini) << c.program;
}

TEST(ShowUsage, ShowsTheUsageTextCaptionedVardeckWithTheInformationIcon) {
  testsupport::MessageBoxRecorder recorder;
  app::ShowUsage();

  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, "Vardeck");
  EXPECT_EQ(recorder.boxes[0].flags, platform::MB_ICONINFORMATION);
  EXPECT_EQ(recorder.boxes[0].text, app::UsageText());
}

}  // namespace
}  // namespace apptest
