// The job line that the scheduler installs starts the program with exactly
// the work item's parameters as its one argument, in the work item's folder,
// whatever the texts hold: the command is taken from the installed crontab as
// cron takes it and run by sh -c, as cron runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scheduler/crontab_scheduler.h"
#include "platform/scheduler/run_program.h"
#include "tests/support/cron_job.h"
#include "tests/support/crontab_user.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::WorkItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::AsCronTakesIt;
using testsupport::CronCommand;
using testsupport::JobLines;

class CronCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratch.Path() / "dir 'q' \"dq\" $(id) `id` %p% \\ \\% ; & x";
    fs::create_directories(folder);
    program = folder / "argv 'of' %s% $HOME.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$#\" \"$@\" > argv.out\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  // Saves a work item that starts the test program with parameters, takes
  // its job line from the crontab and runs it; returns what the program got.
  std::vector<std::string> RunWith(const std::string& parameters) {
    WorkItem item = scheduler.NewWorkItem("Vardeck - test");
    item.application = program.string();
    item.working_directory = folder.string();
    item.parameters = parameters;
    item.trigger = {platform::TASK_MONDAY, 8, 0, 2026, 12, 7};
    scheduler.Save(item);
    EXPECT_EQ(scheduler.Activate(item.name), item);

    std::vector<std::string> jobs = JobLines(user.Crontab());
    EXPECT_EQ(jobs.size(), 1u);
    scheduler.Delete(item.name);
    if (jobs.size() != 1) return {};
    CronCommand cron = AsCronTakesIt(jobs[0]);
    EXPECT_EQ(cron.input, "") << "cron would cut the command at a %: " << jobs[0];

    fs::remove(fs::absolute(folder) / "argv.out");
    platform::ProgramResult run = platform::RunProgram({"/bin/sh", "-c", cron.command});
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    return testsupport::ZeroSeparatedWords(fs::absolute(folder) / "argv.out");
  }

  std::vector<std::string> Intruders() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.Path())) {
      if (entry.path().filename().string().starts_with("owned")) names.push_back(entry.path().string());
    }
    return names;
  }

  testsupport::ScratchFolder scratch;
  testsupport::CrontabUser user;
  platform::CrontabScheduler scheduler{user.Name()};
  fs::path folder;
  fs::path program;
};

TEST_F(CronCommandTest, HostileParametersReachTheProgramAsOneExactArgument) {
  const std::string owned = (scratch.Path() / "owned").string();
  const std::string cases[] = {
      "x; touch " + owned + "1",
      "$(touch " + owned + "2)",
      "`touch " + owned + "3`",
      "' ; touch " + owned + "4 ; '",
      "\" ; touch " + owned + "5 ; \"",
      "it's \"quoted\" ''",
      "back\\slash \\\\ \\' \\\" \\n \\",
      "\\%",
      "100% sure %% %x \\\\% a\\%b",
      "a task name with  blanks",
      "tab\there, carriage return\r and backspace\b",
      "line one\nline two\n",
      "\n",
      "-n",
      "$HOME ${PATH} ~ * ? [a] & | < > ( ) { } ! # =",
      "Gr\xc3\xbc\xc3\x9f"
      "e \x01\x7f",
  };
  for (const std::string& parameters : cases) {
    EXPECT_THAT(RunWith(parameters), ElementsAre(folder.string(), "1", parameters)) << parameters;
  }
  EXPECT_THAT(Intruders(), IsEmpty());
}

TEST_F(CronCommandTest, EmptyParametersStartTheProgramWithoutArguments) {
  EXPECT_THAT(RunWith(""), ElementsAre(folder.string(), "0"));
}

// Cron starts commands in the user's home folder; here the scratch folder.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path old_;
};

TEST_F(CronCommandTest, RelativeFolderAndProgramWithLineBreaksAndLeadingDashes) {
  const std::string odd_folder = "-odd\nfolder %";
  const std::string odd_program = "-prog\n'%'";
  fs::create_directories(scratch.Path() / odd_folder);
  fs::copy_file(program, scratch.Path() / odd_folder / odd_program);
  InFolder home(scratch.Path());
  folder = odd_folder;
  program = odd_program;
  EXPECT_THAT(RunWith("p\nq"), ElementsAre((scratch.Path() / odd_folder).string(), "1", "p\nq"));
}

}  // namespace
