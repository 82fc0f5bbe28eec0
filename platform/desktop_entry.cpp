/*
 * Builds the text of a shared-mime-info package and of desktop entries from plain values. Each
 * caller-supplied value passes through the escaper suited to where it lands. Package values get
 * XML escaping for attribute and element text. The Exec line gets command-line quoting first and
 * then the entry's string escapes. Program paths are checked before anything is built, and a path
 * the desktop would misread raises EDesktopEntryError.
 */
#include "platform/desktop_entry.h"

#include <string_view>

namespace platform {

namespace {

// Attributes here are always written in double quotes, so an apostrophe needs no escape.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A value of the entry's string type: a backslash and the control
// characters the format names are written as escapes.
std::string StringValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // follow is the number of continuation bytes the lead byte announces: 0 below 0x80, 1 for
    // 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx, and -1 otherwise, such as for a stray 10xxxxxx.
    // For example, 0xE2 gives 2.
    int follow = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // 0xC0 and 0xC1 could only begin an overlong two-byte form, and leads above 0xF4 go past
    // U+10FFFF. The last test rejects a sequence that the end of the text cuts off.
    if (follow < 0 || lead == 0xC0 || lead == 0xC1 || lead > 0xF4 || i + follow >= text.size()) return false;
    for (int k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += follow + 1;
  }
  return true;
}

// One word of the command as the entry's quoting rules want it: a word with
// a reserved character, and the program's path always, in double quotes, in
// which '"', '`', '$' and '\' carry a backslash.
std::string ExecWord(std::string_view word, bool always_quote) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  // A word with no reserved character is written bare, so an argument "%f" stays %f and the
  // launcher still sees its field code.
  if (!always_quote && word.find_first_of(reserved) == std::string_view::npos) return std::string(word);
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

void CheckProgramPath(const std::string& program) {
  if (program.find('%') != std::string::npos)
    throw EDesktopEntryError("The program path \"" + program +
                             "\" holds \"%\", which a desktop entry cannot start; move the program to a folder "
                             "whose path has no \"%\"");
  for (char c : program) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw EDesktopEntryError("The program path \"" + program +
                               "\" holds a control character, which a desktop entry cannot carry");
  }
  if (!IsValidUtf8(program))
    throw EDesktopEntryError("The program path \"" + program +
                             "\" is no UTF-8 text, which a desktop entry must be");
}

}  // namespace

std::string MimePackageText(const std::vector<DesktopMimeType>& types) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const auto& type : types) {
    text += "  <mime-type type=\"" + XmlEscaped(type.name) + "\">\n";
    text += "    <comment>" + XmlEscaped(type.comment) + "</comment>\n";
    if (!type.icon.empty()) text += "    <icon name=\"" + XmlEscaped(type.icon) + "\"/>\n";
    for (const auto& glob : type.globs) text += "    <glob pattern=\"" + XmlEscaped(glob) + "\"/>\n";
    text += "  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}

std::string DesktopEntryText(const DesktopLauncher& launcher) {
  CheckProgramPath(launcher.program);
  std::string exec = ExecWord(launcher.program, true);
  for (const auto& argument : launcher.arguments) exec += " " + ExecWord(argument, false);
  std::string types;
  // Each type is followed by ';', so the types "a/x" and "b/y" give "a/x;b/y;".
  for (const auto& type : launcher.mime_types) types += type + ";";
  // StringValue runs over the whole Exec line after quoting, so the backslashes that ExecWord
  // added are doubled again. For example, the path a"b becomes "a\"b" and then "a\\"b".
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + StringValue(launcher.name) + "\n"
         "Exec=" + StringValue(exec) + "\n"
         "MimeType=" + types + "\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

}  // namespace platform
