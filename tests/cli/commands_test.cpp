// The commands add, snapshot, cleanup, restore and doctor, run as the built executable in an
// isolated home: exact outputs, the errors a user meets, odd names and vanished folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "platform/path.h"
#include "config/config.h"
#include "base/text.h"
#include "service/service.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using ::testing::HasSubstr;
using testing::ProcessOutput;
using testing::ReadFileOrFail;
using Args = std::vector<std::string>;

// Gives each test a project folder with two files that the default rules select and one, skip.bin,
// that they do not. Commands run as separate processes, so a test sees just what a user would:
// exit code, output and error stream. What they leave behind is then read through the library's
// own functions or straight from the files. Nothing is registered at first; a test adds its
// projects itself.
class CommandsTest : public testing::IsolatedHomeTest {
 protected:
  // The base class goes first, because the paths and files that follow belong to the home folder
  // it prepares.
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    root = PathIn("src");
    WriteFile("src/a.go", "package a");
    WriteFile("src/lib/b.py", "print(1)");
    WriteFile("src/skip.bin", "not selected");
  }

  // Checks nothing, for commands that are expected to fail or to warn; Ok is the strict form.
  ProcessOutput Run(const Args& args) const { return testing::RunKestrova(args); }

  // The report of doctor with its local times as "<time>".
  std::string Doctor(const Args& args) const {
    static const std::regex kTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    // Doctor goes through Ok, so a report that names a broken state or a vanished folder must
    // still end with exit code 0 and an empty error stream.
    return std::regex_replace(Ok(args), kTime, "<time>");
  }

  // Runs a command that must succeed without writing to the error stream; its output.
  std::string Ok(const Args& args) const {
    // The checks are EXPECT because the fatal ASSERT forms cannot be used in a function that
    // returns a value. After a failure the test goes on with whatever output there was.
    const ProcessOutput result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
  }

  std::string ConfigPath() const { return PathIn(".config/Kestrova/config.json"); }
  std::string Backups() const { return PathIn("CodeBackups"); }

  // The IDs of a project's snapshots, oldest first.
  std::vector<std::string> SnapshotIDs(std::string_view folder) const {
    std::vector<std::string> ids;
    auto manifests = ListSnapshots(path::Join(Backups(), folder));
    // A listing that fails looks like a project without snapshots. Where that matters, tests check
    // the size or use at(), which throws on an empty list, while back() on one would be undefined.
    if (!manifests) return ids;
    // An ID such as 20250309-081530.042 has 8+1+6+1+3 = 19 characters; cutting there takes off the
    // ".json" of the manifest.
    for (const auto& m : *manifests) ids.push_back(path::Base(m).substr(0, 19));
    return ids;
  }

  // Reads the configuration inside the test process. Load takes no path, so this depends on the
  // isolated home being in force here as well as in the commands.
  Config Loaded() const {
    auto loaded = Load();
    EXPECT_TRUE(loaded.has_value());
    // An empty configuration stands in after a failure, so that callers which check the size or
    // use at() fail cleanly instead of reading past the end.
    return loaded ? loaded->config : Config{};
  }

  std::string root;
};

// Built at run time because three of the defaults come from the service's own lists. An extension
// added there changes this text along with the program's, while a new flag or a new wording has to
// be entered by hand.
std::string AddUsage() {
  return "Usage of add:\n"
         "  -allow-overlap\n"
         "    \tadd a folder that is another project's, or inside or around one (backed up twice)\n"
         "  -dry-run\n"
         "    \tshow what the rules would select, and write nothing\n"
         "  -exclude-dirs string\n"
         "    \tcomma separated excluded directories (default \"" + Join(Service::NewProjectDefaults().ExcludeDirs, ",") + "\")\n"
         "  -exclude-globs string\n"
         "    \tcomma separated excluded file globs\n"
         "  -ext string\n"
         "    \tcomma separated extensions (default \"" + Join(Service::NewProjectDefaults().IncludeExt, ",") + "\")\n"
         "  -follow-symlinks\n"
         "    \tfollow symlinks\n"
         "  -format int\n"
         "    \trepository format of the backup folder (1 or 2; default: the setting)\n"
         "  -gitignore\n"
         "    \tselect what git does not ignore (any extension) when the folder is a git work tree\n"
         "  -max-file-mb int\n"
         "    \tmax file size in MB (default 50)\n"
         "  -name string\n"
         "    \tproject name\n"
         "  -name-files string\n"
         "    \tcomma separated file names selected whatever their extension (default \"" + Join(*Service::NewProjectDefaults().IncludeNames, ",") + "\")\n"
         "  -root string\n"
         "    \tproject root path\n";
}

// Compared to the letter, tabs included: a flag that cannot be parsed prints the whole usage to
// the error stream before the final error line.
constexpr std::string_view kRestoreUsage =
    "Usage of restore:\n"
    "  -delete\n"
    "    \tdelete files absent from snapshot when restoring a full project\n"
    "  -dest string\n"
    "    \trestore target path\n"
    "  -file string\n"
    "    \trelative file path to restore\n"
    "  -preview\n"
    "    \tpreview only\n"
    "  -project string\n"
    "    \tproject name\n"
    "  -snapshot string\n"
    "    \tsnapshot id\n";

// The two literals of the long description join into one line of output; only an explicit \n ends
// a line.
constexpr std::string_view kCleanupUsage =
    "Usage of cleanup:\n"
    "  -keep int\n"
    "    \thow many recent snapshots to keep; 0 means remove all snapshots and collect orphan "
    "blobs\n"
    "  -project string\n"
    "    \tproject name\n";

constexpr std::string_view kSnapshotUsage =
    "Usage of snapshot:\n"
    "  -project string\n"
    "    \tproject name\n"
    "  -reason string\n"
    "    \tsnapshot reason (default \"manual\")\n";

TEST_F(CommandsTest, AddRegistersWithTheDefaults) {
  // The backup folder is named after the project and lies under the common backup root, both of
  // which are printed for the user.
  EXPECT_EQ(Ok({"add", "--name", "web", "--root", root}),
            "project added: web\nconfig: " + ConfigPath() + "\nbackup: " + Backups() + "/web\n");
  // A list of blanks and commas only falls back on the defaults too.
  Ok({"add", "-name=api", "-root=" + root, "--ext", " ,", "--exclude-dirs=", "--allow-overlap"});
  const Config cfg = Loaded();
  ASSERT_EQ(cfg.Projects.size(), 2u);
  for (const ProjectConfig& p : cfg.Projects) {
    // The two numbers are the lengths of the built-in lists, so a change to those defaults has to
    // be repeated here.
    EXPECT_EQ(p.IncludeExt.size(), 121u) << p.Name;
    EXPECT_EQ(p.ExcludeDirs.size(), 41u) << p.Name;
    EXPECT_EQ(p.MaxFileMB, 50);
    EXPECT_EQ(p.KeepRecent, 200);
    EXPECT_FALSE(p.FollowSymlinks);
    // The backup folder is laid out by add itself, before there is any snapshot.
    EXPECT_TRUE(platform::Exists(path::Join(p.BackupDir, "snapshots")));
  }
}

TEST_F(CommandsTest, AddTakesItsFlags) {
  // Run and not Ok, since the two warnings go to the error stream although the command succeeds.
  const ProcessOutput added =
      Run({"add", "--name", "web", "--root", root, "--ext", " .GO , ts,,Makefile", "--exclude-dirs",
           "Vendor", "--exclude-globs", "*.min.js, *.map", "--max-file-mb=7", "--follow-symlinks"});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  // An entry without its leading dot selects by extension all the same, which a name such as
  // Makefile has not: the user learns it at once.
  EXPECT_EQ(added.err,
            "warning: extension \"ts\" is taken as \".ts\"\n"
            "warning: extension \"Makefile\" is taken as \".makefile\"\n");
  EXPECT_TRUE(added.out.starts_with("project added: web\n")) << added.out;
  const ProjectConfig p = Loaded().Projects.at(0);
  // Entries are trimmed, put in lower case, given a leading dot and sorted, and the blank one
  // between the commas is dropped: " .GO , ts,,Makefile" becomes .go, .makefile and .ts.
  EXPECT_EQ(p.IncludeExt, (std::vector<std::string>{".go", ".makefile", ".ts"}));
  EXPECT_EQ(p.ExcludeDirs, std::vector<std::string>{"vendor"});
  EXPECT_EQ(p.ExcludeFileGlobs, (std::vector<std::string>{"*.map", "*.min.js"}));
  EXPECT_EQ(p.MaxFileMB, 7);
  EXPECT_TRUE(p.FollowSymlinks);
}

TEST_F(CommandsTest, AddTakesNamedFilesAndGitRules) {
  Ok({"add", "--name", "web", "--root", root, "--name-files", "Makefile, Dockerfile", "--gitignore"});
  // An empty value differs from leaving the flag out: the built-in names apply only when the flag
  // is absent.
  Ok({"add", "--name", "api", "--root", root, "--allow-overlap", "--name-files="});
  const Config cfg = Loaded();
  // Fatal on a wrong size, because the lines below index the list without a bounds check.
  ASSERT_EQ(cfg.Projects.size(), 2u);
  // File names are sorted like extensions but keep their letter case.
  EXPECT_EQ(cfg.Projects[0].IncludeNames, (std::vector<std::string>{"Dockerfile", "Makefile"}));
  EXPECT_TRUE(cfg.Projects[0].FollowGitignore);
  // Given empty, no file is selected by its name.
  EXPECT_EQ(cfg.Projects[1].IncludeNames, std::vector<std::string>{});
  EXPECT_FALSE(cfg.Projects[1].FollowGitignore);
}

TEST_F(CommandsTest, AddDryRunShowsTheSelectionAndWritesNothing) {
  WriteFile("src/Makefile", "all:\n");
  WriteFile("src/.env", "KEY=1\n");
  WriteFile("src/node_modules/x.js", "x");
  const std::string out = Ok({"add", "--name", "web", "--root", root, "--dry-run"});
  // The sizes are those of the contents written above: 9 + 8 + 6 + 5 = 28 bytes selected, and 12
  // for skip.bin. The file in node_modules appears in no count, since the folder is never entered.
  // Selected files are listed from the largest down.
  EXPECT_EQ(out,
            "rules preview (nothing was written)\n"
            "selected: 4 files, 28 B\n"
            "skipped: 1 files, 12 B; 1 folders not entered\n"
            "largest skipped groups:\n"
            "  .bin             1 files, 12 B  (extension not selected)\n"
            "  folder node_modules 1 folders, not entered  (excluded folder)\n"
            "largest selected files:\n"
            "         9 B  a.go\n"
            "         8 B  lib/b.py\n"
            "         6 B  .env\n"
            "         5 B  Makefile\n"
            "possible secrets (backups are not encrypted):\n"
            "  .env\n");
  // Not even an empty configuration or backup root may be left behind by a dry run.
  EXPECT_FALSE(platform::Exists(ConfigPath()));
  EXPECT_FALSE(platform::Exists(Backups()));
}

TEST_F(CommandsTest, ExplainTellsWhyAndExcludeLeavesOut) {
  WriteFile("src/Makefile", "all:\n");
  WriteFile("src/.env", "KEY=1\n");
  Ok({"add", "--name", "web", "--root", root});
  // Paths may be relative to the project or absolute inside it, and answers come in the order of
  // the arguments under the relative name. The reason given is the rule that decided: an
  // extension, a name or a pattern.
  EXPECT_EQ(Ok({"explain", "--project", "web", "a.go", root + "/Makefile", "skip.bin", ".env"}),
            "a.go: selected: extension .go\n"
            "Makefile: selected: name Makefile\n"
            "skip.bin: excluded: extension \".bin\" not selected\n"
            ".env: selected: extension .env\n");
  // A file that does not exist gets its own line and makes the exit code 1, but the paths after it
  // are still answered.
  const ProcessOutput missing = Run({"explain", "--project", "web", "gone.go", "a.go"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.out, HasSubstr("gone.go: error: no such file in the project folder"));
  EXPECT_THAT(missing.out, HasSubstr("a.go: selected"));
  // A path outside the project is refused on the error stream, unlike a missing file, which is
  // reported among the answers.
  const ProcessOutput outside = Run({"explain", "--project", "web", "/elsewhere/x"});
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_THAT(outside.err, HasSubstr("path \"/elsewhere/x\" is outside the project folder"));

  EXPECT_EQ(Ok({"exclude", "--project", "web", ".env"}), "excluded file pattern added: .env\n");
  // The new pattern takes effect at once and outweighs the extension that selected the file
  // before.
  EXPECT_EQ(Ok({"explain", "--project", "web", ".env"}), ".env: excluded: pattern .env\n");
  // Excluding the same path again is no error: the command says so and still exits with 0.
  EXPECT_EQ(Ok({"exclude", "--project", "web", ".env"}),
            "nothing to add: every path is excluded by a pattern already\n");
}

TEST_F(CommandsTest, ErrorsAUserMeets) {
  Ok({"add", "--name", "web", "--root", root});
  const std::string file = WriteFile("a-file.txt", "x");
  // Kept to be compared byte for byte after all the cases, as a refused command must leave the
  // configuration as it was.
  const std::string before = ReadFileOrFail(ConfigPath());
  // Each case is one command line and its whole error stream. A flag that cannot be parsed is
  // reported twice, before the usage and again as the closing error, and asking for help with -h
  // ends as an error too. Project names are compared without regard to case, so WEB collides with
  // web. The case with too large a size passes --allow-overlap, so that the shared folder cannot
  // be the reason for its refusal.
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"add", "--name", "api"}, "error: add requires --name and --root\n"},
      {{"add", "--root", root}, "error: add requires --name and --root\n"},
      {{"add", "--name", "WEB", "--root", root}, "error: project \"WEB\" already exists\n"},
      {{"add", "--name", "api", "--root", file},
       "error: project folder \"" + file + "\" is not a folder\n"},
      {{"add", "--name", "api", "--root", root},
       "error: project folder \"" + root + "\" is the folder of project \"web\"; add "
       "--allow-overlap to back it up twice\n"},
      {{"add", "--bogus"},
       "flag provided but not defined: -bogus\n" + AddUsage() +
           "error: flag provided but not defined: -bogus\n"},
      {{"add", "--name"},
       "flag needs an argument: -name\n" + AddUsage() + "error: flag needs an argument: -name\n"},
      {{"add", "--name", "api", "--root", root, "--max-file-mb", "8796093022208", "--allow-overlap"},
       "error: project \"api\": max_file_mb must be at most 8796093022207, not 8796093022208\n"},
      {{"add", "--max-file-mb", "lots"},
       "invalid value \"lots\" for flag -max-file-mb: parse error\n" + AddUsage() +
           "error: invalid value \"lots\" for flag -max-file-mb: parse error\n"},
      {{"restore", "--project", "web"}, "error: restore requires --project and --snapshot\n"},
      {{"restore", "--snapshot", "x"}, "error: restore requires --project and --snapshot\n"},
      {{"restore", "-preview=maybe"},
       "invalid value \"maybe\" for flag -preview: parse error\n" + std::string(kRestoreUsage) +
           "error: invalid value \"maybe\" for flag -preview: parse error\n"},
      {{"cleanup", "--keep", "1.5"},
       "invalid value \"1.5\" for flag -keep: parse error\n" + std::string(kCleanupUsage) +
           "error: invalid value \"1.5\" for flag -keep: parse error\n"},
      {{"snapshot", "-h"}, std::string(kSnapshotUsage) + "error: flag: help requested\n"},
      {{"snapshot", "--project", "nope"}, "error: project \"nope\" not found\n"},
      {{"doctor", "--project", "nope"}, "error: project \"nope\" not found\n"},
      {{"cleanup", "--project", "nope"}, "error: project \"nope\" not found\n"},
      {{"restore", "--project", "nope", "--snapshot", "x"}, "error: project \"nope\" not found\n"},
  };
  for (const auto& c : cases) {
    const ProcessOutput result = Run(c.args);
    // The second argument labels a failure, so every case needs at least two.
    EXPECT_EQ(result.exitCode, 1) << c.args[1];
    EXPECT_EQ(result.out, "") << c.args[1];
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(ReadFileOrFail(ConfigPath()), before);
}

TEST_F(CommandsTest, SnapshotWithoutProjects) {
  // Having nothing to back up is a failure and not a quiet success, so a scheduled run shows that
  // it protects nothing.
  const ProcessOutput result = Run({"snapshot"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "error: no projects configured\n");
}

TEST_F(CommandsTest, SnapshotEveryProjectEachTime) {
  Ok({"add", "--name", "web", "--root", root});
  Ok({"add", "--name", "api", "--root", root, "--ext", ".py", "--allow-overlap"});
  // The first round finds everything new, the second finds nothing changed and still makes a
  // snapshot of each project. For api, which selects only .py, the counts are 1 and then 0.
  for (const std::string added : {"2", "0"}) {
    const std::string out = Ok({"snapshot"});
    // The IDs are looked up after the command has run, so the last one of each project is the
    // snapshot just made.
    const std::string expected = "snapshot created: project=web id=" + SnapshotIDs("web").back() +
                                 " files=2 added=" + added + " changed=0 deleted=0\n" +
                                 "snapshot created: project=api id=" + SnapshotIDs("api").back() +
                                 " files=1 added=" + (added == "2" ? "1" : "0") +
                                 " changed=0 deleted=0\n";
    EXPECT_EQ(out, expected);
  }
  // Parsing stops at the first plain word: the reason stays "manual".
  Ok({"snapshot", "--project", "WEB", "plain", "--reason", "x"});
  auto manifests = ListSnapshots(path::Join(Backups(), "web"));
  ASSERT_TRUE(manifests.has_value());
  // Two from the rounds above and one from the command with the plain word. It was addressed as
  // WEB, which finds web.
  ASSERT_EQ(manifests->size(), 3u);
  EXPECT_EQ(LoadSnapshot(manifests->back())->Reason, "manual");
  Ok({"snapshot", "--project", "web", "--reason", "before-release"});
  EXPECT_EQ(LoadSnapshot(ListSnapshots(path::Join(Backups(), "web"))->back())->Reason,
            "before-release");
}

TEST_F(CommandsTest, RestorePreviewInPlaceWithDeletionAndElsewhere) {
  Ok({"add", "--name", "web", "--root", root});
  Ok({"snapshot"});
  const std::string id = SnapshotIDs("web").at(0);
  // One edited file and one the snapshot does not know: the first can be overwritten, the second
  // is touched only with --delete.
  WriteFile("src/a.go", "edited");
  WriteFile("src/extra.go", "new");

  // lib/b.py is listed although it never changed: the plan names every file of the snapshot that
  // exists at the target, not just those that differ.
  EXPECT_EQ(Ok({"restore", "--project", "web", "--snapshot", id, "--preview", "--delete"}),
            "overwrite: 2\n  overwrite " + root + "/a.go\n  overwrite " + root +
                "/lib/b.py\ncreate: 0\ndelete: 1\n  delete " + root +
                "/extra.go\npreview only, no files written\n");
  EXPECT_EQ(ReadFileOrFail(root + "/a.go"), "edited");
  EXPECT_TRUE(platform::Exists(root + "/extra.go"));

  // In place, the work that no version holds is kept first, and the way back printed.
  const auto keptFirst = [&](std::string_view undoFlags) {
    // Reads the newest ID at the moment of the call, so it may be called only after the restore
    // whose output it describes.
    const std::string kept = SnapshotIDs("web").back();
    return "kept the current files first as snapshot " + kept +
           "\nundo with: kestrova restore --project \"web\" --snapshot " + kept +
           std::string(undoFlags) + "\n";
  };
  // The output is stored before it is compared. Inside one EXPECT_EQ the order of evaluation is
  // not fixed, and keptFirst could then look up the newest snapshot before the restore had made
  // it.
  std::string out = Ok({"restore", "--project", "web", "--snapshot", id});
  EXPECT_EQ(out, "overwrite: 2\n  overwrite " + root + "/a.go\n  overwrite " + root +
                     "/lib/b.py\ncreate: 0\ndelete: 0\n" + keptFirst(" --delete"));
  EXPECT_EQ(ReadFileOrFail(root + "/a.go"), "package a");
  EXPECT_TRUE(platform::Exists(root + "/extra.go"));  // no --delete: kept
  const std::string keptID = SnapshotIDs("web").back();
  // Goes back with the flags the program printed. It works because the kept snapshot holds both
  // the edited a.go and extra.go.
  Ok({"restore", "--project", "web", "--snapshot", keptID, "--delete"});  // the undo
  EXPECT_EQ(ReadFileOrFail(root + "/a.go"), "edited");

  // The snapshot kept by the first restore already holds this edited state, yet it is kept once
  // more: having been saved in an older version is not enough to skip the step.
  out = Ok({"restore", "--project", "web", "--snapshot", id, "--delete"});
  EXPECT_EQ(out, "overwrite: 2\n  overwrite " + root + "/a.go\n  overwrite " + root +
                     "/lib/b.py\ncreate: 0\ndelete: 1\n  delete " + root + "/extra.go\n" +
                     keptFirst(" --delete"));
  // The folder equals the newest version: nothing to keep.
  Ok({"snapshot"});
  // With --file the plan covers that one file only, and the output has no lines about a kept
  // snapshot.
  EXPECT_EQ(Ok({"restore", "--project", "web", "--snapshot", id, "--file", "a.go"}),
            "overwrite: 1\n  overwrite " + root + "/a.go\ncreate: 0\ndelete: 0\n");
  EXPECT_FALSE(platform::Exists(root + "/extra.go"));
  EXPECT_TRUE(platform::Exists(root + "/skip.bin"));  // never selected, never deleted

  // From here on this variable holds the destination folder and no longer an output.
  out = PathIn("restored copy");
  // Restoring elsewhere leaves the project folder alone, so no snapshot is kept first and no undo
  // is printed. The destination need not exist.
  EXPECT_EQ(Ok({"restore", "--project", "web", "--snapshot", id, "--dest", out}),
            "overwrite: 0\ncreate: 2\n  create " + out + "/a.go\n  create " + out +
                "/lib/b.py\ndelete: 0\n");
  EXPECT_EQ(ReadFileOrFail(out + "/lib/b.py"), "print(1)");

  // A destination that does not exist is taken as the path of the file itself. A trailing slash,
  // used further down, makes it a folder instead: "into/" receives into/b.py.
  EXPECT_EQ(Ok({"restore", "--project", "web", "--snapshot", id, "--file", "lib/b.py", "--dest",
                PathIn("one.py")}),
            "overwrite: 0\ncreate: 1\n  create " + PathIn("one.py") + "\ndelete: 0\n");
  EXPECT_EQ(ReadFileOrFail(PathIn("one.py")), "print(1)");

  // The last two hold a real ID behind a path prefix. An ID is not a path, so they must be not
  // found just like one that never existed.
  for (const std::string& unknownID :
       {std::string("20000101-000000.000"), "../" + id, "snapshots/" + id}) {
    const ProcessOutput unknown = Run({"restore", "--project", "web", "--snapshot", unknownID});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "error: snapshot \"" + unknownID + "\" not found\n");
  }
  // A destination that is a folder receives the file under its own name.
  EXPECT_EQ(Ok({"restore", "--project", "web", "--snapshot", id, "--file", "lib/b.py", "--dest",
                PathIn("into") + "/"}),
            "overwrite: 0\ncreate: 1\n  create " + PathIn("into/b.py") + "\ndelete: 0\n");
  EXPECT_EQ(ReadFileOrFail(PathIn("into/b.py")), "print(1)");
  const ProcessOutput noFile =
      Run({"restore", "--project", "web", "--snapshot", id, "--file", "nope.go"});
  EXPECT_EQ(noFile.err, "error: file \"nope.go\" not found in snapshot\n");
}

// A file name may hold any byte but "/": printed raw, a line feed would forge a line of the
// list and an escape sequence would drive the terminal.
TEST_F(CommandsTest, RestoreEscapesControlCharactersInPrintedPaths) {
  // The part after the line feed reads exactly like an entry of the list, so printed raw it would
  // announce a file that does not exist.
  const std::string forged = "x.go\n  create evil.go";
  const std::string title = "\x1b]0;owned\x07.go";
  WriteFile("src/" + forged, "1");
  WriteFile("src/" + title, "2");
  Ok({"add", "--name", "web", "--root", root});
  Ok({"snapshot"});
  const std::string id = SnapshotIDs("web").at(0);
  // Four entries for four files: the line feed comes out as \n and the escape and bell as \x1b and
  // \a, which keeps each file on one line. The escape character sorts before the letters, so that
  // name comes first.
  EXPECT_EQ(Ok({"restore", "--project", "web", "--snapshot", id, "--dest", PathIn("out"),
                "--preview"}),
            "overwrite: 0\ncreate: 4\n  create " + PathIn("out") + "/\\x1b]0;owned\\a.go\n" +
                "  create " + PathIn("out") + "/a.go\n  create " + PathIn("out") +
                "/lib/b.py\n  create " + PathIn("out") +
                "/x.go\\n  create evil.go\ndelete: 0\npreview only, no files written\n");
}

TEST_F(CommandsTest, CleanupRemovesSnapshots) {
  Ok({"add", "--name", "web", "--root", root});
  Ok({"add", "--name", "api", "--root", root, "--allow-overlap"});
  for (int i = 0; i < 3; ++i) Ok({"snapshot", "--project", "web"});
  Ok({"snapshot", "--project", "api"});
  // Three snapshots less the one to keep makes two deleted.
  EXPECT_EQ(Ok({"cleanup", "--project", "web", "--keep", "1"}),
            "cleanup finished: project=web deleted_snapshots=2 keep=1\n");
  EXPECT_EQ(SnapshotIDs("web").size(), 1u);
  // Without --project every project is cleaned, and without --keep nothing is kept, so a bare
  // cleanup removes all snapshots.
  const std::string all = Ok({"cleanup"});
  EXPECT_NE(all.find("cleanup finished: project=web deleted_snapshots=1 keep=0\n"), std::string::npos);
  EXPECT_NE(all.find("cleanup finished: project=api deleted_snapshots=1 keep=0\n"), std::string::npos);
  // The two lines are looked for in either order. As "web" and "api" are equally long, twice the
  // length of one line proves that nothing else was printed.
  EXPECT_EQ(all.size(), std::string("cleanup finished: project=web deleted_snapshots=1 keep=0\n").size() * 2);
  auto blobs = platform::ReadDir(path::Join(Backups(), "web", "blobs"));
  // The folder may be gone or merely empty; both mean that no content is left.
  EXPECT_TRUE(!blobs || blobs->empty());  // orphan contents collected
}

TEST_F(CommandsTest, CleanupFreesSpaceWhenNoByteCanBeWritten) {
  Ok({"add", "--name", "web", "--root", root});
  // Each snapshot needs contents of its own, so that deleting the older ones leaves blobs that
  // nothing refers to.
  for (const char* version : {"one", "two", "three"}) {
    WriteFile("src/a.go", version);
    Ok({"snapshot", "--project", "web"});
  }
  const std::string backup = path::Join(Backups(), "web");
  const std::string projectFile = ReadFileOrFail(path::Join(backup, "project.json"));
  const std::string state = ReadFileOrFail(path::Join(backup, "state.json"));
  // A file-size limit of zero stands in for a full disk: no byte can be written to any file,
  // while files can still be created empty, renamed and removed.
  const auto cleanupOnFullDisk = [](const std::string& keep) {
    // Going over the limit normally kills a process with XFSZ. Ignoring the signal, which carries
    // over through exec, turns it into a failed write that the program can report. The first
    // argument after the script becomes $0, so the shell replaces itself with the built executable
    // and passes the rest on as its arguments.
    return testing::RunProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"",
                                           KESTROVA_BIN, "cleanup", "--project", "web", "--keep",
                                           keep});
  };

  // Nothing but removals is needed: the files that stay the same are not written again.
  const ProcessOutput kept = cleanupOnFullDisk("1");
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_EQ(kept.out, "cleanup finished: project=web deleted_snapshots=2 keep=1\n");
  EXPECT_EQ(SnapshotIDs("web").size(), 1u);
  // The same bytes as before: had either file been opened for rewriting under the limit, it would
  // have been cut short or the command would have failed.
  EXPECT_EQ(ReadFileOrFail(path::Join(backup, "project.json")), projectFile);
  EXPECT_EQ(ReadFileOrFail(path::Join(backup, "state.json")), state);

  // The emptied state must be written, which fails here, but only after the manifests and
  // blobs were deleted: on a real disk that deletion made the room for it.
  const ProcessOutput emptied = cleanupOnFullDisk("0");
  EXPECT_EQ(emptied.exitCode, 1);
  // Only the start is compared, since the rest depends on the path and on the system's wording of
  // the error.
  EXPECT_TRUE(emptied.err.starts_with("error: cleanup project web: write state: ")) << emptied.err;
  EXPECT_TRUE(SnapshotIDs("web").empty());
  EXPECT_FALSE(platform::Exists(path::Join(backup, "blobs")));
  // With room again, the next cleanup completes the work.
  EXPECT_EQ(Ok({"cleanup", "--project", "web"}),
            "cleanup finished: project=web deleted_snapshots=0 keep=0\n");
  EXPECT_NE(ReadFileOrFail(path::Join(backup, "state.json")).find("\"last_snapshot_id\": \"\""),
            std::string::npos);
}

TEST_F(CommandsTest, BackupsInsideTheProjectRootAreLeftOutAndDoctorSaysSo) {
  // A project at the home folder, whose backup root lies inside it, as an older version let
  // one be added.
  const std::string backup = path::Join(Backups(), "home");
  WriteFile(".config/Kestrova/config.json",
            R"({"backup_root": ")" + Backups() + R"(", "projects": [{"name": "home", "root": ")" +
                Home() + R"(", "backup_dir": ")" + backup +
                R"(", "include_ext": [".go", ".json"]}]})");
  WriteFile("CodeBackups/api/snapshots/20250101-000000.000.json", "{}");  // another project's
  // The project selects .json, so the manifest placed in the backups and the project's own backup
  // files would be counted if the scan entered that folder. Two files show that it does not.
  const std::string first = Ok({"snapshot"});
  EXPECT_NE(first.find(" files=2 added=2 "), std::string::npos) << first;  // config.json, a.go
  // The first snapshot has written its own files under the home folder by now, and still nothing
  // is added.
  EXPECT_NE(Ok({"snapshot"}).find(" files=2 added=0 changed=0 deleted=0\n"), std::string::npos);

  // Deleting what the snapshot lacks never reaches into the backups.
  const std::vector<std::string> ids = SnapshotIDs("home");
  ASSERT_EQ(ids.size(), 2u);
  // Zero deletions although --delete is given and the backups hold .json files absent from the
  // snapshot. The folder equals the newest version, so nothing is kept first either.
  EXPECT_EQ(Ok({"restore", "--project", "home", "--snapshot", ids[0], "--delete"}),
            "overwrite: 2\n  overwrite " + Home() + "/.config/Kestrova/config.json\n  overwrite " +
                root + "/a.go\ncreate: 0\ndelete: 0\n");
  EXPECT_EQ(SnapshotIDs("home"), ids);
  EXPECT_TRUE(platform::Exists(path::Join(Backups(), "api/snapshots/20250101-000000.000.json")));

  // The note appears twice because the project's backup folder and the common backup root are each
  // checked against the project root.
  EXPECT_EQ(Doctor({"doctor"}),
            "config: " + ConfigPath() + "\nbackup_root: " + Backups() +
                "\nprojects: 1\n\n[home]\nroot: " + Home() + "\nbackup: " + backup +
                "\nsource_dir: ok\nbackup_dir: ok\nsnapshots: 2\n"
                "last_backup: <time>\nlast_attempt: <time> reason=manual ok\n"
                "note: the backup folder " + backup +
                " lies inside the project root; snapshots and the watch leave it out\n"
                "note: the backup root " + Backups() +
                " lies inside the project root; snapshots and the watch leave it out\n");
}

TEST_F(CommandsTest, DoctorReportsAStateOrNewestSnapshotThatCannotBeRead) {
  Ok({"add", "--name", "web", "--root", root});
  Ok({"snapshot"});
  Ok({"snapshot"});
  const std::string backup = path::Join(Backups(), "web");
  const std::string header = "config: " + ConfigPath() + "\nbackup_root: " + Backups() +
                             "\nprojects: 1\n\n[web]\nroot: " + root + "\nbackup: " + backup +
                             "\nsource_dir: ok\nbackup_dir: ok\nsnapshots: 2\n";
  const std::string health = "last_backup: <time>\nlast_attempt: <time> reason=manual ok\n";
  // The report of the healthy project comes first, so the cases below differ from it by the status
  // line alone.
  EXPECT_EQ(Doctor({"doctor"}), header + health);

  // Either stops every snapshot or restore of the project, so the report names it.
  const std::string broken =
      "The JSON document has an improper structure: missing or superfluous commas, braces, "
      "missing keys, etc.";
  const std::string newest = SnapshotIDs("web").back() + ".json";
  // Cuts the newest manifest off in the middle. It still counts among the two snapshots, and the
  // last backup and attempt are reported as before.
  WriteFile("CodeBackups/web/snapshots/" + newest, R"({"files": [)");
  EXPECT_EQ(Doctor({"doctor"}), header + "status: load snapshot " + newest +
                                    ": parse snapshot: " + broken + "\n" + health);
  // The manifest stays broken, yet the report now names only the state: there is one status line,
  // and the state's error takes it.
  WriteFile("CodeBackups/web/state.json", R"({"files": {"a.go": {"size": "big"}}})");
  EXPECT_EQ(Doctor({"doctor"}),
            header +
                "status: parse state: cannot unmarshal string into field \"size\" of type int64\n" +
                health);
}

TEST_F(CommandsTest, DoctorReportsEveryProject) {
  const std::string gone = PathIn("gone");
  // Has to be a real folder while it is being added; it is taken away again below to play the
  // project that vanished.
  ASSERT_TRUE(platform::MakeDirs(gone).has_value());
  Ok({"add", "--name", "web", "--root", root});
  Ok({"add", "--name", "gone", "--root", gone});
  Ok({"snapshot", "--project", "web"});
  ASSERT_TRUE(platform::RemoveAll(gone).has_value());
  // The folder laid out by add goes as well, so the report has to cope with source and backup both
  // missing.
  ASSERT_TRUE(platform::RemoveAll(path::Join(Backups(), "gone")).has_value());

  const std::string header = "config: " + ConfigPath() + "\nbackup_root: " + Backups() +
                             "\nprojects: 2\n";
  const std::string web = "\n[web]\nroot: " + root + "\nbackup: " + Backups() +
                          "/web\nsource_dir: ok\nbackup_dir: ok\nsnapshots: 1\n"
                          "last_backup: <time>\nlast_attempt: <time> reason=manual ok\n";
  const std::string goneHead = "\n[gone]\nroot: " + gone + "\nbackup: " + Backups() +
                               "/gone\nsource_dir: missing\nbackup_dir: missing\nsnapshots: 0\n" +
                               "status: stat " + gone + ": No such file or directory\n";
  // The vanished project has never been attempted, so it has no last_attempt line, only the status
  // and "never".
  EXPECT_EQ(Doctor({"doctor"}), header + web + goneHead + "last_backup: never\n");
  // The number of projects in the head counts all that are configured, even when only one is
  // reported. The name is again matched without regard to case.
  EXPECT_EQ(Doctor({"doctor", "--project", "WEB"}), header + web);

  // The root that disappeared fails a snapshot with the scanner's error.
  const ProcessOutput failed = Run({"snapshot", "--project", "gone"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "error: project folder " + gone + " does not exist: lstat " + gone +
                           ": No such file or directory\n");
  // The failure stays in the project's health until a backup succeeds.
  // (The snapshot laid out the project's backup folder before it found the root gone.)
  std::string goneNow = goneHead;
  // "backup_dir: missing" is 19 characters long, so exactly that text is replaced. Were it not in
  // the string, replace would throw.
  goneNow.replace(goneNow.find("backup_dir: missing"), 19, "backup_dir: ok");
  // A failed attempt is recorded with its reason and counted, while last_backup stays at "never"
  // because it speaks only of successes.
  EXPECT_EQ(Doctor({"doctor", "--project", "gone"}),
            header + goneNow + "last_backup: never\nlast_attempt: <time> reason=manual failed: " +
                "project folder " + gone + " does not exist: lstat " + gone +
                ": No such file or directory\nconsecutive_failures: 1\n");
}

TEST_F(CommandsTest, ABackupFolderDeletedByHandIsMadeAgain) {
  Ok({"add", "--name", "web", "--root", root});
  Ok({"snapshot"});
  ASSERT_TRUE(platform::RemoveAll(path::Join(Backups(), "web")).has_value());
  // What was known of earlier files went with the folder, so both count as added again and their
  // contents are stored anew. Otherwise the new snapshot would refer to contents that no longer
  // exist.
  const std::string out = Ok({"snapshot"});
  EXPECT_NE(out.find(" files=2 added=2 changed=0 deleted=0\n"), std::string::npos) << out;
  EXPECT_EQ(SnapshotIDs("web").size(), 1u);
  EXPECT_TRUE(platform::Exists(path::Join(Backups(), "web", "project.json")));
}

TEST_F(CommandsTest, NamesAndPathsWithBlanksChineseAndLeadingHyphens) {
  const std::string odd = PathIn("-源 代码");
  WriteFile("-源 代码/主 程序.go", "package main");
  // The word after --name is taken as its value even though it begins with a hyphen. In the backup
  // folder's name the blank becomes a hyphen, while the project keeps its name as given.
  EXPECT_EQ(Ok({"add", "--name", "-项目 一", "--root", odd}),
            "project added: -项目 一\nconfig: " + ConfigPath() + "\nbackup: " + Backups() +
                "/-项目-一\n");
  const std::string out = Ok({"snapshot", "--project=-项目 一"});
  EXPECT_TRUE(out.starts_with("snapshot created: project=-项目 一 id=")) << out;
  const std::string id = SnapshotIDs("-项目-一").at(0);
  WriteFile("-源 代码/主 程序.go", "changed");
  // Stored first, because the line below looks up the snapshot that this restore has kept.
  const std::string restored = Ok({"restore", "-project", "-项目 一", "-snapshot", id});
  const std::string kept = SnapshotIDs("-项目-一").back();
  // The undo line puts the project name in quotes, so that the command can be pasted into a shell
  // although the name contains a blank.
  EXPECT_EQ(restored, "overwrite: 1\n  overwrite " + odd +
                          "/主 程序.go\ncreate: 0\ndelete: 0\nkept the current files first as "
                          "snapshot " + kept + "\nundo with: kestrova restore --project \"-项目 一\" "
                          "--snapshot " + kept + " --delete\n");
  EXPECT_EQ(ReadFileOrFail(odd + "/主 程序.go"), "package main");
  // Ok and not Doctor, as only the head of the report is looked for and its times do not matter.
  const std::string doctor = Ok({"doctor", "--project", "-项目 一"});
  EXPECT_NE(doctor.find("\n[-项目 一]\nroot: " + odd + "\n"), std::string::npos) << doctor;
}

}  // namespace
}  // namespace kestrova
