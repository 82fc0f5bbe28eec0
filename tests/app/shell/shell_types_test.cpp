// The file types and verbs on the desktop's own tools: a copy of vardeck
// registers into a scratch data folder, and the desktop library (gio),
// xdg-utils and desktop-file-utils read what it wrote.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/shell_file_types.h"
#include "platform/scheduler/run_program.h"
#include "tests/app/support/installed_program.h"
#include "tests/support/crontab_user.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using platform::RunProgram;

// The uid that the non-root test runs the program as.
constexpr uid_t kNobody = 65534;
// A display that is set, so that pkexec is tried, but that no server answers:
// a message box then shows on standard error, not on somebody's screen.
constexpr const char* kNoDisplay = ":59999";

// The text that a message box with the program's caption prints to standard error.
std::string Box(const std::string& text) { return ConsoleBox("Vardeck", text); }

// Our files below a data folder, relative to it.
const std::vector<std::string> kOurFiles = {
    "mime/packages/vardeck.xml",
    "applications/vardeck-backup.desktop",
    "applications/vardeck-restore.desktop",
    "icons/hicolor/scalable/mimetypes/vardeck-database.svg",
    "icons/hicolor/scalable/mimetypes/vardeck-backup.svg",
};

// Every file below folder with its content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // A missing folder gives an empty map, so a test can compare before and after even when nothing
  // was created. Keys are paths relative to the folder, and only regular files are listed.
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  return files;
}

// A file that the content sniffing of the desktop library cannot take for text.
void WriteBinaryFile(const fs::path& path) { WriteFile(path, std::string("\x01\x02\x00\xff\xfe", 5) + std::string(2048, '\x80')); }

// Each test gets a copy of the program installed in "installed", plus separate data and config
// folders. data_ is never created here, so a test can check that a command created nothing.
class ShellTypesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  // Members are initialised in declaration order, so scratch_ exists before Folder creates
  // "installed" in it.
  InstalledProgram program_{Folder("installed")};
  fs::path data_ = scratch_.Path() / "data";
  fs::path config_ = Folder("config");

  fs::path Folder(const std::string& name) {
    fs::path folder = scratch_.Path() / name;
    fs::create_directories(folder);
    return folder;
  }

  ProgramResult Run(const std::vector<std::string>& arguments) const {
    RunOptions options;
    // With the scratch folders as XDG_DATA_HOME and XDG_CONFIG_HOME, the user's registration lands
    // in data_ and the user's choices are read from config_.
    options.environment = {{"XDG_DATA_HOME", data_.string()}, {"XDG_CONFIG_HOME", config_.string()}};
    return program_.Run(arguments, options);
  }

  // A desktop tool run with the scratch folders as the user's.
  platform::ProgramResult Tool(std::vector<std::string> argv) const {
    // Prefixing env sets the two variables for this tool only, not for the test process.
    argv.insert(argv.begin(), {"env", "XDG_DATA_HOME=" + data_.string(), "XDG_CONFIG_HOME=" + config_.string()});
    return RunProgram(argv);
  }

  // The type that the desktop library gives the file.
  std::string ContentType(const fs::path& file) const {
    const std::string info = Tool({"gio", "info", "-a", "standard::content-type", file.string()}).output;
    const std::string label = "standard::content-type: ";
    const auto start = info.find(label);
    // When the label is missing, the whole output is returned, so the failed expectation shows
    // what gio said.
    if (start == std::string::npos) return info;
    return info.substr(start + label.size(), info.find('\n', start) - start - label.size());
  }
};

TEST_F(ShellTypesTest, TheUsersRegistrationIsWhatTheDesktopFinds) {
  // REG without SYSTEM registers for the user, under XDG_DATA_HOME.
  ProgramResult result = Run({"/EXPLORER", "REG"});
  ASSERT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);

  for (const char* entry : {"vardeck-backup.desktop", "vardeck-restore.desktop"}) {
    // Exit status 0 with empty output means the validator had nothing to report about the entry.
    platform::ProgramResult validation = RunProgram({"desktop-file-validate", (data_ / "applications" / entry).string()});
    EXPECT_EQ(validation.exit_status, 0) << validation.output << validation.errors;
    EXPECT_EQ(validation.output, "") << entry;
  }
  // The database type opens with the backup entry; both backup types open with the restore entry.
  EXPECT_EQ(ReadFile(data_ / "applications" / "mimeinfo.cache"),
            "[MIME Cache]\n"
            "application/x-vardeck-backup=vardeck-restore.desktop;\n"
            "application/x-vardeck-compressed=vardeck-restore.desktop;\n"
            "application/x-vardeck-database=vardeck-backup.desktop;\n");
  // Exec quotes the program path and passes the switch followed by %f, the one launched file.
  EXPECT_EQ(ReadFile(data_ / "applications" / "vardeck-backup.desktop"),
            "[Desktop Entry]\nType=Application\nName=Backup this database\nExec=\"" + program_.Program().string() +
                "\" /BACKUP %f\nMimeType=application/x-vardeck-database;\nNoDisplay=true\nTerminal=false\n");

  const fs::path files = Folder("files");
  // The binary content keeps gio from choosing a text type, so the type comes from the file name;
  // "X.GBK" shows that the patterns match regardless of letter case.
  const std::vector<std::pair<std::string, std::string>> types = {
      {"X.fdb", "application/x-vardeck-database"},
      {"X.GBK", "application/x-vardeck-backup"},
      {"X.fbk", "application/x-vardeck-backup"},
      {"X.fbkz", "application/x-vardeck-compressed"},
      {"X.gbk.zlib", "application/x-vardeck-compressed"},
  };
  for (const auto& [name, type] : types) {
    WriteBinaryFile(files / name);
    EXPECT_EQ(ContentType(files / name), type) << name;
  }
  const std::vector<std::pair<std::string, std::string>> descriptions = {
      {"x-vardeck-compressed", "Compressed Firebird backup"},
      {"x-vardeck-backup", "Firebird backup"},
      {"x-vardeck-database", "Firebird database"},
  };
  // Each type's generated XML carries its description as a comment element.
  for (const auto& [type, description] : descriptions)
    EXPECT_NE(ReadFile(data_ / "mime" / "application" / (type + ".xml")).find("<comment>" + description + "</comment>"),
              std::string::npos)
        << type;
  EXPECT_NE(Tool({"gio", "info", "-a", "standard::icon", (files / "X.fdb").string()}).output.find(
                "standard::icon: vardeck-database,"),
            std::string::npos);
  EXPECT_NE(Tool({"gio", "info", "-a", "standard::icon", (files / "X.gbk.zlib").string()}).output.find(
                "standard::icon: vardeck-backup,"),
            std::string::npos);

  const std::vector<std::pair<std::string, std::string>> handlers = {
      {"application/x-vardeck-database", "vardeck-backup.desktop"},
      {"application/x-vardeck-backup", "vardeck-restore.desktop"},
      {"application/x-vardeck-compressed", "vardeck-restore.desktop"},
  };
  // gio and xdg-mime must both name the entry as the default, and gio must list it first among the
  // registered applications.
  for (const auto& [type, entry] : handlers) {
    std::string mime = Tool({"gio", "mime", type}).output;
    EXPECT_NE(mime.find("Default application for “" + type + "”: " + entry + "\n"), std::string::npos) << mime;
    EXPECT_NE(mime.find("Registered applications:\n\t" + entry + "\n"), std::string::npos) << mime;
    EXPECT_EQ(Tool({"xdg-mime", "query", "default", type}).output, entry + "\n");
  }
}

TEST_F(ShellTypesTest, RegisteringTwiceGivesTheSameFilesAndRemovalLeavesNoneOfOurs) {
  ASSERT_EQ(Run({"/EXPLORER", "REG"}).err, "");
  // A snapshot of every file after the first registration; all of our files must be in it.
  const auto first = Snapshot(data_);
  for (const auto& file : kOurFiles) EXPECT_TRUE(first.contains(file)) << file;

  // Registering again, with the switch and the order in other letter case, must give byte-equal
  // files.
  ASSERT_EQ(Run({"-explorer", "Reg"}).err, "");
  EXPECT_EQ(Snapshot(data_), first);

  ProgramResult removal = Run({"/EXPLORER", "remove"});
  EXPECT_EQ(removal.err, "");
  EXPECT_EQ(removal.exit_code, 0);
  // After removal, no remaining file, caches included, has "vardeck" in its name or its content.
  for (const auto& [name, content] : Snapshot(data_)) {
    EXPECT_EQ(content.find("vardeck"), std::string::npos) << name << " still speaks of us:\n" << content;
    EXPECT_EQ(name.find("vardeck"), std::string::npos) << name;
  }
  // Removing a second time still succeeds quietly.
  ProgramResult again = Run({"/EXPLORER", "REMOVE"});
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.exit_code, 0);
}

TEST_F(ShellTypesTest, RemovalWithNothingRegisteredSucceedsAndCreatesNothing) {
  ProgramResult result = Run({"/EXPLORER", "REMOVE"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  // Removal with nothing registered must not even create the data folder.
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(ShellTypesTest, AnotherProgramsTypesAndTheUsersChoicesStayByteForByte) {
  // Another program claims *.fbk with its own type, and the user's mimeapps.list in config_ picks
  // that program for our backup type. Both registration and removal must leave these files byte
  // for byte.
  const std::map<std::string, std::string> theirs = {
      {"mime/packages/other.xml",
       "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
       "  <mime-type type=\"application/x-other-fbk\"><comment>Other's backup</comment>"
       "<glob pattern=\"*.fbk\"/></mime-type>\n</mime-info>\n"},
      {"applications/other.desktop",
       "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/x-other-fbk;\n"},
      {"applications/mimeapps.list", "[Default Applications]\napplication/x-other-fbk=other.desktop\n"},
  };
  for (const auto& [name, content] : theirs) {
    fs::create_directories((data_ / name).parent_path());
    WriteFile(data_ / name, content);
  }
  const std::string choices = "[Default Applications]\napplication/x-vardeck-backup=other.desktop\n";
  WriteFile(config_ / "mimeapps.list", choices);

  for (const char* order : {"REG", "REMOVE"}) {
    ASSERT_EQ(Run({"/EXPLORER", order}).err, "") << order;
    for (const auto& [name, content] : theirs) EXPECT_EQ(ReadFile(data_ / name), content) << order << " " << name;
    EXPECT_EQ(ReadFile(config_ / "mimeapps.list"), choices) << order;
  }
}

TEST_F(ShellTypesTest, AnotherOrNoOrderShowsTheUsageAndChangesNothing) {
  // A missing order, an unknown order, SYSTEM alone, or an empty order before SYSTEM each print
  // the usage on standard error, exit with code 0 and create nothing.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"/EXPLORER"}, {"/EXPLORER", "REMOVEALL"}, {"/EXPLORER", "SYSTEM"}, {"/EXPLORER", "", "SYSTEM"}}) {
    ProgramResult result = Run(arguments);
    EXPECT_NE(result.err.find("Valid parametes are:"), std::string::npos) << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.exit_code, 0);
  }
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(ShellTypesTest, LaunchingAVerbHandsTheProgramExactlyTheSwitchAndTheFile) {
  const fs::path record = scratch_.Path() / "arguments";
  // The file name holds an apostrophe, $HOME, backquotes, double quotes and a backslash, which a
  // shell or a desktop-entry parser would treat specially.
  const fs::path file = Folder("files") / "my db's $HOME `x` \"q\" \\n.fdb";
  WriteBinaryFile(file);
  // Each program folder holds one such character and the last holds all of them. The entries are
  // written directly by InstallDesktopIntegration, not by running the program.
  for (const std::string folder : {"with blank", "dollar $HOME", "back`quote`", "double\"quote", "back\\slash",
                                   "all of \"them\" $x `y` \\z 'w'"}) {
    SCOPED_TRACE(folder);
    const fs::path program = Folder("programs") / folder / "vardeck";
    WriteArgumentRecorder(program, record);
    platform::InstallDesktopIntegration(data_, app::VardeckFileTypes(program.string()));
    for (const auto& [entry, verb] : {std::pair{"vardeck-backup.desktop", "/BACKUP"}, {"vardeck-restore.desktop", "/RESTORE"}}) {
      const std::string desktop = (data_ / "applications" / entry).string();
      EXPECT_EQ(RunProgram({"desktop-file-validate", desktop}).exit_status, 0);
      // The old record is removed so that the wait below waits for this launch's record.
      fs::remove(record);
      platform::ProgramResult launch = Tool({"gio", "launch", desktop, file.string()});
      ASSERT_EQ(launch.exit_status, 0) << launch.errors;
      // gio launch can return before the program has written anything, so the test polls for the
      // record for up to 100 × 50 ms = 5 s.
      for (int wait = 0; wait < 100 && ReadFile(record).empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The program must receive exactly the verb and the file, one per line, with nothing split
      // or expanded.
      EXPECT_EQ(ReadFile(record), std::string(verb) + "\n" + file.string() + "\n");
    }
  }
}

TEST_F(ShellTypesTest, AProgramPathHoldingPercentIsRefusedAndNothingIsWritten) {
  // The folder name puts "%" into the program path. The refusal comes before anything is written,
  // and the exit code is still 0.
  InstalledProgram percent(Folder("100% sure"));
  RunOptions options;
  options.environment = {{"XDG_DATA_HOME", data_.string()}};
  ProgramResult result = percent.Run({"/EXPLORER", "REG"}, options);
  EXPECT_EQ(result.err, Box("The program path \"" + percent.Program().string() +
                            "\" holds \"%\", which a desktop entry cannot start; move the program to a folder "
                            "whose path has no \"%\""));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(fs::exists(data_));
}

// Root with a user's environment (su without "-") registers into the data
// folder that user's XDG_DATA_HOME names, in a folder of theirs, where a link
// of theirs leads "mime" into a folder of root's: registering and removing
// are refused with the reason, and nothing is written on either side.
TEST_F(ShellTypesTest, RootRegistersIntoNoFolderThatAnotherUserControls) {
  if (::geteuid() != 0) GTEST_SKIP() << "the registration runs as root";
  const CrontabUser user;
  const passwd* account = ::getpwnam(user.Name().c_str());
  ASSERT_NE(account, nullptr);
  const fs::path theirs = Folder("theirs");
  const fs::path share = Folder("theirs/share");
  const fs::path roots = Folder("roots");
  WriteFile(Folder("roots/packages") / "keep.xml", "root's");
  // share/mime is a link into roots, a root-owned folder that holds a file to keep.
  fs::create_directory_symlink(roots, share / "mime");
  for (const fs::path& path : {theirs, share, share / "mime"})
    ASSERT_EQ(::lchown(path.c_str(), account->pw_uid, account->pw_gid), 0);
  const auto their_files = Snapshot(theirs);
  const auto root_files = Snapshot(roots);
  RunOptions options;
  options.environment = {{"XDG_DATA_HOME", share.string()}, {"XDG_CONFIG_HOME", config_.string()}};

  for (const char* order : {"REG", "REMOVE"}) {
    SCOPED_TRACE(order);
    ProgramResult result = program_.Run({"/EXPLORER", order}, options);
    // The refusal names "theirs" rather than share or the link. Both registration and removal are
    // refused, and neither folder tree changes.
    EXPECT_EQ(result.err, Box("Unsafe folder \"" + theirs.string() + "\": it belongs to user \"" + user.Name() +
                              "\", who could replace the files that the desktop registration writes there. Use a "
                              "folder of your own."));
    EXPECT_EQ(Snapshot(theirs), their_files);
    EXPECT_EQ(Snapshot(roots), root_files);
  }
}

// The machine's data folder, as root, in a private mount namespace over
// which a scratch folder lies: the machine's real folder is never touched.
TEST_F(ShellTypesTest, TheMachinesRegistrationLandsInTheMachinesFolderAndUpdatesItsCaches) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root rights for a private mount namespace";
  const fs::path files = Folder("files");
  WriteBinaryFile(files / "X.fdb");
  // Inside the private namespace, a tmpfs over /usr/local/share makes the machine registration
  // write into an empty folder in memory. set -e stops the script at the first failing command. $2
  // is an empty data home, so gio reads only the machine's data.
  const std::string script =
      "set -e\n"
      "mount -t tmpfs tmpfs /usr/local/share\n"
      "\"$1\" /EXPLORER REG SYSTEM\n"
      "echo '--- files'; cd /usr/local/share; find . -name '*vardeck*' | sort\n"
      "echo '--- cache'; cat applications/mimeinfo.cache\n"
      "echo '--- type'; XDG_DATA_HOME=\"$2\" gio info -a standard::content-type \"$3\" | tail -1\n"
      "\"$1\" /EXPLORER REMOVE SYSTEM\n"
      "echo '--- after removal'; find . -name '*vardeck*' | sort; grep -c vardeck applications/mimeinfo.cache || true\n";
  // The "sh" after the script becomes $0, so the program, the empty folder and the file become $1,
  // $2 and $3.
  platform::ProgramResult result = RunProgram(
      {"unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", program_.Program().string(),
       Folder("empty").string(), (files / "X.fdb").string()});
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "--- files\n"
            "./applications/vardeck-backup.desktop\n"
            "./applications/vardeck-restore.desktop\n"
            "./icons/hicolor/scalable/mimetypes/vardeck-backup.svg\n"
            "./icons/hicolor/scalable/mimetypes/vardeck-database.svg\n"
            "./mime/application/x-vardeck-backup.xml\n"
            "./mime/application/x-vardeck-compressed.xml\n"
            "./mime/application/x-vardeck-database.xml\n"
            "./mime/packages/vardeck.xml\n"
            "--- cache\n"
            "[MIME Cache]\n"
            "application/x-vardeck-backup=vardeck-restore.desktop;\n"
            "application/x-vardeck-compressed=vardeck-restore.desktop;\n"
            "application/x-vardeck-database=vardeck-backup.desktop;\n"
            "--- type\n"
            "  standard::content-type: application/x-vardeck-database\n"
            "--- after removal\n"
            "0\n");
  // Outside the namespace, the real folder never gained the entry.
  EXPECT_FALSE(fs::exists("/usr/local/share/applications/vardeck-backup.desktop"));
}

// A normal user: the first process only starts the copy with administrator
// rights (a stand-in pkexec records how), and writes nothing itself.
TEST_F(ShellTypesTest, TheMachinesRegistrationWithoutRootOnlyStartsTheElevatedCopy) {
  // Gives every user access to the program's folder, so the run as kNobody can reach and start the
  // copy.
  fs::permissions(program_.Program().parent_path(), fs::perms::all | fs::perms::sticky_bit);
  const fs::path record = scratch_.Path() / "pkexec-arguments";
  const fs::path bin = Folder("bin");
  // The recorder comes first on PATH, so it is the pkexec that gets started.
  WriteArgumentRecorder(bin / "pkexec", record);
  RunOptions options;
  options.user = kNobody;
  options.environment = {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"DISPLAY", kNoDisplay}, {"XDG_DATA_HOME", data_.string()}};

  ProgramResult result = program_.Run({"/EXPLORER", "REG", "SYSTEM"}, options);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  const std::string recorded = ReadFile(record);
  // pkexec receives /usr/bin/env, a DISPLAY passed through, then the program path, the original
  // switches, and "/elevated" last.
  EXPECT_TRUE(recorded.starts_with("/usr/bin/env\n")) << recorded;
  EXPECT_NE(recorded.find("\nDISPLAY=" + std::string(kNoDisplay) + "\n"), std::string::npos) << recorded;
  EXPECT_TRUE(recorded.ends_with("\n" + program_.Program().string() + "\n/EXPLORER\nREG\nSYSTEM\n/elevated\n"))
      << recorded;
  // The non-root process itself wrote nothing into data_.
  EXPECT_FALSE(fs::exists(data_));

  // With no pkexec on PATH, the program reports this in a box and still exits with code 0.
  options.environment["PATH"] = Folder("no pkexec here").string();
  ProgramResult without = program_.Run({"/EXPLORER", "REG", "SYSTEM"}, options);
  EXPECT_EQ(without.err,
            Box("Cannot start " + program_.Program().string() + " with administrator rights: pkexec is not installed"));
  EXPECT_EQ(without.exit_code, 0);
}

// A throwaway user with a home folder below the scratch folder.
class HomeUser {
 public:
  // The pid makes the name distinct per test process. userdel first removes a leftover of that
  // name, and its result is ignored; useradd is tried up to 100 times, 100 ms apart, and the
  // getpwnam check after the loop decides whether it worked.
  explicit HomeUser(const fs::path& home) : name_("vardeck-dt" + std::to_string(::getpid())) {
    RunProgram({"userdel", name_});
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (RunProgram({"useradd", "--system", "--create-home", "--home-dir", home.string(), "--shell",
                      "/usr/sbin/nologin", name_}).exit_status == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const passwd* entry = ::getpwnam(name_.c_str());
    if (!entry) throw std::runtime_error("cannot create the test user " + name_);
    uid_ = entry->pw_uid;
  }
  // Deletion is retried the same way; if every attempt fails, the destructor gives up silently.
  ~HomeUser() {
    for (int attempt = 0; attempt < 100 && RunProgram({"userdel", name_}).exit_status != 0; ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  HomeUser(const HomeUser&) = delete;
  HomeUser& operator=(const HomeUser&) = delete;
  uid_t Uid() const { return uid_; }

 private:
  std::string name_;
  uid_t uid_ = 0;
};

// The elevated copy runs as root; the user's registration is theirs: in
// their home, owned by them, caches included.
TEST_F(ShellTypesTest, TheUsersRegistrationInTheElevatedCopyGoesToTheInvokingUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "the elevated copy runs as root";
  const fs::path home = scratch_.Path() / "home";
  HomeUser user(home);
  RunOptions options;
  // PKEXEC_UID names the invoking user, while HOME is root's and XDG_DATA_HOME is empty. The files
  // must still land under the user's home/.local/share, so the folder comes from that user's
  // account rather than from the environment.
  options.environment = {{"PKEXEC_UID", std::to_string(user.Uid())}, {"HOME", "/root"}, {"XDG_DATA_HOME", ""}};
  ProgramResult result = program_.Run({"/EXPLORER", "REG", "/elevated"}, options);
  ASSERT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);

  const fs::path share = home / ".local" / "share";
  for (const auto& file : kOurFiles) EXPECT_TRUE(fs::exists(share / file)) << file;
  // lstat looks at each entry itself, links included; every file and folder below home, the
  // created ones included, must belong to the user.
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    struct stat status {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user.Uid()) << entry.path();
  }
  // The caches built during registration are in the user's folders, not in root's.
  EXPECT_TRUE(fs::exists(share / "mime" / "mime.cache"));
  EXPECT_TRUE(fs::exists(share / "applications" / "mimeinfo.cache"));
}

}  // namespace
}  // namespace testsupport
