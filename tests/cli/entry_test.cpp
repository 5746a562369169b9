// The executable's mode selection, help text, error line and exit status.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/single_instance.h"
#include "service/product.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using testing::RunKestrova;

// Compared with the whole of standard output, so each space and the closing blank line count.
// Adjacent literals join without a break: a long usage line split over two literals still prints
// as one line.
constexpr std::string_view kHelp =
    "Kestrova - local backup tool for code projects\n"
    "\n"
    "Usage:\n"
    "  kestrova run\n"
    "  kestrova add --name NAME --root PATH [--ext .go,.ts] [--exclude-dirs .git,node_modules] "
    "[--format 1|2]\n"
    "  kestrova add ... [--name-files Makefile,go.mod] [--gitignore] [--dry-run]\n"
    "  kestrova explain --project NAME PATH...\n"
    "  kestrova exclude --project NAME PATH...\n"
    "  kestrova snapshot [--project NAME] [--reason manual]\n"
    "  kestrova cleanup [--project NAME] [--keep N]\n"
    "  kestrova restore --project NAME --snapshot SNAPSHOT_ID [--file RELPATH] [--dest PATH] "
    "[--preview] [--delete]\n"
    "  kestrova snapshots [--project NAME] [--uncommitted]\n"
    "  kestrova history --project NAME PATH\n"
    "  kestrova find --project NAME PATTERN\n"
    "  kestrova diff --project NAME --snapshot SNAPSHOT_ID [--to SNAPSHOT_ID] [--name-status] "
    "[PATH...]\n"
    "  kestrova doctor [--project NAME]\n"
    "  kestrova migrate --project NAME --format 1|2\n"
    "  kestrova verify [--project NAME]\n"
    "  kestrova --version\n"
    "\n";

class EntryTest : public testing::IsolatedHomeTest {};

TEST_F(EntryTest, HelpInAnyLetterCaseAndItsSwitches) {
  for (const std::string word : {"help", "HELP", "Help", "--help", "-h", "-H"}) {
    const auto result = RunKestrova({word});
    EXPECT_EQ(result.exitCode, 0) << word;
    EXPECT_EQ(result.out, kHelp) << word;
    EXPECT_EQ(result.err, "") << word;
  }
}

// The package's version is the build's: both come from one number.
TEST(VersionTest, ProductVersionIsTheBuildsVersion) {
  EXPECT_EQ(kAppVersion, KESTROVA_PROJECT_VERSION);
}

// The updater asks a downloaded release this before installing it: the answer names the
// program, and giving it opens nothing.
TEST_F(EntryTest, VersionNamesTheProgramAndOpensNothing) {
  const auto result = RunKestrova({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, fmt::format("{} {}\n", kProductName, kAppVersion));
  EXPECT_EQ(result.err, "");
  // The state folder itself must be absent, not just empty. The version therefore has to be
  // answered before the service is created, unlike help, which does open the logs.
  EXPECT_FALSE(platform::Exists(PathIn(".local/state/Kestrova")));  // no daily logs
}

TEST_F(EntryTest, UnknownCommandKeepsTheUsersLetterCase) {
  // Only the first argument is named in the error, in the case it was typed. "-help" is unknown
  // although "--help" and "-h" are accepted, "TRAY" followed by another argument does not select
  // the desktop, and an empty first argument counts as a command rather than as no arguments.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"Frobnicate"}, "error: unknown command: Frobnicate\n"},
      {{"-help"}, "error: unknown command: -help\n"},
      {{"TRAY", "now"}, "error: unknown command: TRAY\n"},
      {{"", "x"}, "error: unknown command: \n"},
  };
  for (const auto& c : cases) {
    const auto result = RunKestrova(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(EntryTest, ServiceIsCreatedBeforeHelpAndOpensTheDailyLogs) {
  // Help is run only for its side effect here: the folder read next has to exist once the command
  // has ended.
  ASSERT_EQ(RunKestrova({"help"}).exitCode, 0);
  const auto entries = platform::ReadDir(PathIn(".local/state/Kestrova/logs"));
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> names;
  // Only the part before the first hyphen is compared, so the rest of each file name may vary. The
  // comparison is exact in number and order: one backend entry, then one user entry.
  for (const auto& e : *entries) names.push_back(e.name.substr(0, e.name.find('-')));
  EXPECT_EQ(names, (std::vector<std::string>{"backend", "user"}));
}

TEST_F(EntryTest, UnwritableLogFolderFailsBeforeHelpOrUnknownCommand) {
  // A file where the application's state folder belongs: the log folder cannot be made.
  WriteFile(".local/state/Kestrova", "not a folder");
  // A valid word and an unknown one must give the same error, which shows that the logs are opened
  // before the word is looked at. Counting one newline proves that no second error and no help
  // text follows.
  for (const std::string word : {"help", "nonsense"}) {
    const auto result = RunKestrova({word});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: create log dir: ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST_F(EntryTest, SecondInstanceIsRefusedForRunAndQuietForTheDesktop) {
  // This process keeps the instance in a local variable until the test ends, so each child started
  // below finds it taken. Without the assertion, a failed acquisition would let the child become
  // the first instance and the refusal would not be tested.
  auto held = platform::AcquireSingleInstance();
  ASSERT_TRUE(held.has_value() && held->acquired);

  const auto run = RunKestrova({"RUN"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "error: kestrova is already running\n");

  // No arguments and "Tray" in any case both select the desktop. There a second start is not an
  // error: it ends with status 0 and prints nothing, while an explicit run reports the conflict
  // and returns 1.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               std::vector<std::string>{"Tray"}}) {
    const auto desktop = RunKestrova(args);
    EXPECT_EQ(desktop.exitCode, 0);
    EXPECT_EQ(desktop.out, "");
    EXPECT_EQ(desktop.err, "");
  }
}

}  // namespace
}  // namespace kestrova
