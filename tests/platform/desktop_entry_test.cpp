// The desktop entry of a verb: how the program's path is written into its
// command, and the paths that no command can carry.
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds an entry for the given program. The result is the text between "\nExec=" and the next
// newline; the + 6 skips the six characters of "\nExec=".
std::string ExecLine(const std::string& program) {
  const std::string text =
      platform::DesktopEntryText({"x.desktop", "Backup this database", program, {"/BACKUP", "%f"}, {"a/b"}});
  const auto start = text.find("\nExec=") + 6;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(DesktopEntry, TheProgramPathIsQuotedAndEscapedForTheQuotingAndTheStringRules) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/opt/vardeck", R"("/opt/vardeck" /BACKUP %f)"},
      {"/my programs/vardeck", R"("/my programs/vardeck" /BACKUP %f)"},
      {"/a$b/vardeck", R"("/a\\$b/vardeck" /BACKUP %f)"},
      {"/a`b`/vardeck", R"("/a\\`b\\`/vardeck" /BACKUP %f)"},
      {"/a\"b/vardeck", R"("/a\\"b/vardeck" /BACKUP %f)"},
      {"/a\\b/vardeck", R"("/a\\\\b/vardeck" /BACKUP %f)"},
      {"/a'b;c&d/vardeck", R"("/a'b;c&d/vardeck" /BACKUP %f)"},
      {"/Bücher/vardeck", R"("/Bücher/vardeck" /BACKUP %f)"},
  };
  for (const auto& [program, exec] : cases) EXPECT_EQ(ExecLine(program), exec) << program;
}

TEST(DesktopEntry, PathsThatNoCommandCanCarryAreRefused) {
  // Refused: any %, whether single or doubled, a line feed, a tab, a lone Latin-1 byte and a cut
  // UTF-8 sequence. Each one throws EDesktopEntryError.
  for (const std::string program : {"/100%/vardeck", "/a%%b/vardeck", "/line\nbreak/vardeck", "/tab\t/vardeck",
                                    "/latin1-\xfc/vardeck", "/cut-\xe2\x82/vardeck"}) {
    EXPECT_THROW(ExecLine(program), platform::EDesktopEntryError) << program;
  }
}

TEST(DesktopEntry, ThePackageDeclaresEachTypeWithItsDescriptionIconAndPatterns) {
  // The description's & becomes &amp;, and each pattern gets its own glob element in the order
  // given.
  EXPECT_EQ(platform::MimePackageText({{"application/x-a", "Fish & chips", "a-icon", {"*.a", "*.b"}}}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-a\">\n"
            "    <comment>Fish &amp; chips</comment>\n"
            "    <icon name=\"a-icon\"/>\n"
            "    <glob pattern=\"*.a\"/>\n"
            "    <glob pattern=\"*.b\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
}

}  // namespace
