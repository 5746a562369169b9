// Adding, editing, pausing and deleting projects, and their backup folders.

#include <gtest/gtest.h>

#include "config/defaults.h"
#include "service_fixture.h"
#include "store/snapshot_create.h"

namespace kestrova {
namespace {

using testing::Files;

// Adds nothing in SetUp, so each test starts without projects and index 0 is the first one it
// adds.
class ProjectsTest : public testing::ServiceTest {};

TEST_F(ProjectsTest, AddProjectSavesTheNormalisedProjectAndCreatesItsLayout) {
  const std::string root = Tree("src/my app", {{"main.go", "package main"}});
  // Three things to normalise: blanks around the name, a slash at the end of the root and a zero
  // count.
  auto added = service->AddProject({.Name = "  My App ", .Root = root + "/", .Settings = {.KeepRecent = 0}});
  ASSERT_TRUE(added.has_value()) << added.error().Message();
  const ProjectConfig& p = added->Project;
  EXPECT_EQ(added->ConfigPath, PathIn(".config/Kestrova/config.json"));
  EXPECT_EQ(p.Name, "My App");
  EXPECT_EQ(p.Root, root);
  // The folder name is derived from the trimmed name: letters become lower case and the blank
  // becomes a hyphen.
  EXPECT_EQ(p.BackupDir, path::Join(BackupRoot(), "my-app"));
  // The sizes of the built-in lists, which apply because none were given. Changing the default
  // lists means changing these two numbers.
  EXPECT_EQ(p.IncludeExt.size(), 121u);
  EXPECT_EQ(p.ExcludeDirs.size(), 41u);
  EXPECT_TRUE(p.ExcludeFileGlobs.empty());
  EXPECT_EQ(p.MaxFileMB, 50);
  // Zero counts as not set, so the default takes its place.
  EXPECT_EQ(p.KeepRecent, 200);
  EXPECT_EQ(p.ScanIntervalSecs, 300);
  EXPECT_EQ(p.DebounceSeconds, 30);
  // The layout exists as soon as the project is added, before any snapshot.
  for (const char* part : {"snapshots", "blobs", "project.json"}) {
    EXPECT_TRUE(platform::Exists(path::Join(p.BackupDir, part))) << part;
  }
  // What is returned and what is saved must be equal in every compared field, not only in those
  // checked above.
  EXPECT_EQ(Loaded().Projects, std::vector<ProjectConfig>{p});
}

TEST_F(ProjectsTest, AddProjectKeepsGivenListsAndFallsBackOnBlankOnes) {
  const std::string root = Tree("src", {});
  auto added = service->AddProject({.Name = "web",
                                    .Root = root,
                                    .Settings = {.IncludeExt = {" GO", "", ".Ts "},
                                                 .ExcludeDirs = {" ", ""},
                                                 .ExcludeFileGlobs = {"*.min.js", " "},
                                                 .MaxFileMB = 7,
                                                 .FollowSymlinks = true,
                                                 .KeepRecent = 9,
                                                 .ScanIntervalSecs = 120,
                                                 .DebounceSeconds = 10}});
  ASSERT_TRUE(added.has_value()) << added.error().Message();
  // Each entry is trimmed, put in lower case and given a leading dot if it has none: " GO" becomes
  // ".go" and ".Ts " becomes ".ts". The empty entry is dropped.
  EXPECT_EQ(added->Project.IncludeExt, (std::vector<std::string>{".go", ".ts"}));
  // A list of nothing but blanks counts as not given and yields the defaults, unlike the glob list
  // below, where one real entry remains.
  EXPECT_EQ(added->Project.ExcludeDirs.size(), DefaultExcludeDirs().size());
  EXPECT_EQ(added->Project.ExcludeFileGlobs, std::vector<std::string>{"*.min.js"});
  EXPECT_EQ(added->Project.MaxFileMB, 7);
  EXPECT_TRUE(added->Project.FollowSymlinks);
  EXPECT_EQ(added->Project.KeepRecent, 9);
  EXPECT_EQ(added->Project.ScanIntervalSecs, 120);
  EXPECT_EQ(added->Project.DebounceSeconds, 10);
}

TEST_F(ProjectsTest, AddProjectRefusesBadInputAndLeavesTheConfigurationAlone) {
  const std::string root = Tree("src", {});
  const std::string file = WriteFile("a-file", "x");
  // Needed for the last two cases, where the name is already taken.
  Add("demo", root);
  const std::string before = ConfigText();
  // Names are compared without regard to case and after trimming, but the message shows the name
  // as typed: " DEMO " is reported as "DEMO". Blank fields are refused before the folder is looked
  // at.
  const struct {
    std::string name, root, error;
  } cases[] = {
      {" ", root, "name and root are required"},
      {"web", "  ", "name and root are required"},
      {"web", file, "project folder \"" + file + "\" is not a folder"},
      {"web", PathIn("missing"), "project folder \"" + PathIn("missing") + "\": stat " +
                                     PathIn("missing") + ": No such file or directory"},
      {"Demo", root, "project \"Demo\" already exists"},
      {" DEMO ", root, "project \"DEMO\" already exists"},
  };
  for (const auto& c : cases) {
    auto added = service->AddProject({.Name = c.name, .Root = c.root});
    ASSERT_FALSE(added.has_value()) << c.name;
    EXPECT_EQ(added.error().Message(), c.error);
  }
  // Compared as text after all six refusals, so even a rewrite with other formatting would fail.
  EXPECT_EQ(ConfigText(), before);
}

TEST_F(ProjectsTest, NamesWithBlanksChineseAndLeadingHyphens) {
  // The root has a blank, Chinese characters and a last part that begins with a hyphen, which
  // could be mistaken for an option if it were handed to a command.
  const std::string root = Tree("源 代码/-dir", {{"a.go", "1"}});
  const ProjectConfig p = Add("-项目 一", root);
  EXPECT_EQ(p.Name, "-项目 一");
  EXPECT_EQ(p.Root, root);
  // Only the blank is replaced; the Chinese characters and the leading hyphen stay in the folder
  // name.
  EXPECT_EQ(p.BackupDir, path::Join(BackupRoot(), "-项目-一"));
  auto snapshots = service->Snapshot("-项目 一", "manual");
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
  // Counting the one file proves that the root was really read, not merely accepted.
  EXPECT_EQ(snapshots->at(0).Summary.FileCount, 1);
}

TEST_F(ProjectsTest, UpdateProjectRenameMovesTheBackupFolder) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Demo", root);
  ASSERT_TRUE(service->Snapshot("demo", "manual").has_value());
  // The root has to be given even when it stays the same, since an update with a blank root is
  // refused.
  auto updated = service->UpdateProject({.Name = "Demo", .NewName = " Web App ", .Root = root});
  ASSERT_TRUE(updated.has_value()) << updated.error().Message();
  EXPECT_EQ(updated->Name, "Web App");
  EXPECT_EQ(updated->BackupDir, path::Join(BackupRoot(), "web-app"));
  // The old folder must be gone, so that no second copy of the backups stays behind.
  EXPECT_FALSE(platform::Exists(path::Join(BackupRoot(), "demo")));
  auto snapshots = service->ListSnapshots("web app");
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
  // The snapshot was made under the old name; finding it under the new one shows that the
  // manifests moved along.
  EXPECT_EQ(snapshots->size(), 1u);
  EXPECT_EQ(Loaded().Projects.at(0).BackupDir, updated->BackupDir);
}

TEST_F(ProjectsTest, UpdateProjectOntoANonEmptyFolderChangesNothing) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Demo", root);
  ASSERT_TRUE(service->Snapshot("", "manual").has_value());
  // Puts a foreign file into the very folder that the new name "Web App" leads to.
  WriteFile("CodeBackups/web-app/someone-elses.txt", "keep me");
  const std::string before = ConfigText();
  auto updated = service->UpdateProject({.Name = "Demo", .NewName = "Web App", .Root = root});
  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error().Message(),
            "target backup directory already exists and is not empty: " +
                path::Join(BackupRoot(), "web-app"));
  // The refusal must come before anything is saved. Otherwise the configuration would name a
  // folder that does not hold this project's backups.
  EXPECT_EQ(ConfigText(), before);
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("CodeBackups/web-app/someone-elses.txt")), "keep me");
  auto snapshots = service->ListSnapshots("Demo");
  ASSERT_TRUE(snapshots.has_value());
  // The old folder still serves the project after the refusal.
  EXPECT_EQ(snapshots->size(), 1u);
}

TEST_F(ProjectsTest, UpdateProjectFieldRules) {
  const std::string root = Tree("src", {});
  const std::string otherRoot = Tree("other", {});
  // 7 and 9 differ from the defaults 50 and 200, so the checks below can tell a kept value from
  // one that was reset.
  ASSERT_TRUE(service
                  ->AddProject({.Name = "Demo",
                                .Root = root,
                                .Settings = {.IncludeExt = {".go"},
                                             .ExcludeDirs = {"vendor"},
                                             .ExcludeFileGlobs = {"*.tmp"},
                                             .MaxFileMB = 7,
                                             .KeepRecent = 9}})
                  .has_value());
  // Paused and the pinned snapshots are not given in the update below, so they are set in the
  // configuration directly to see whether an edit preserves them.
  EditConfig([](Config& cfg) {
    cfg.Projects[0].Paused = true;
    cfg.Projects[0].PinnedSnapshots = {"20250101-000000.000"};
  });
  // Another letter case of its own name is no conflict and moves nothing.
  auto updated = service->UpdateProject({.Name = "demo",
                                         .NewName = "demo",
                                         .Root = otherRoot,
                                         .Settings = ProjectSettings{.IncludeExt = {" "},
                                                                     .ExcludeDirs = {"vendor "},
                                                                     .ExcludeFileGlobs = {},
                                                                     .MaxFileMB = 0,
                                                                     .FollowSymlinks = true,
                                                                     .KeepRecent = 3,
                                                                     .ScanIntervalSecs = -1,
                                                                     .DebounceSeconds = 12}});
  ASSERT_TRUE(updated.has_value()) << updated.error().Message();
  EXPECT_EQ(updated->Name, "demo");
  EXPECT_EQ(updated->Root, otherRoot);
  // "Demo" and "demo" lead to the same folder name, so there is nothing to move.
  EXPECT_EQ(updated->BackupDir, path::Join(BackupRoot(), "demo"));
  EXPECT_EQ(updated->IncludeExt, std::vector<std::string>{".go"});        // blank list: kept
  EXPECT_EQ(updated->ExcludeDirs, std::vector<std::string>{"vendor"});    // trimmed
  EXPECT_TRUE(updated->ExcludeFileGlobs.empty());                         // present, empty
  // Zero keeps the project's own 7 and does not bring back the default 50.
  EXPECT_EQ(updated->MaxFileMB, 7);
  EXPECT_TRUE(updated->FollowSymlinks);
  EXPECT_EQ(updated->KeepRecent, 3);
  // A negative number is ignored as well; 300 is the value the project got when it was added.
  EXPECT_EQ(updated->ScanIntervalSecs, 300);
  EXPECT_EQ(updated->DebounceSeconds, 12);
  // An edit must not resume a paused project or drop its pins, because pins lost here would not be
  // noticed by the user.
  EXPECT_TRUE(updated->Paused);
  EXPECT_EQ(updated->PinnedSnapshots, std::vector<std::string>{"20250101-000000.000"});

  // Without settings every one stays; with them, an empty folder list empties it.
  auto unchanged = service->UpdateProject({.Name = "demo", .Root = otherRoot});
  ASSERT_TRUE(unchanged.has_value()) << unchanged.error().Message();
  // Compared through the base type, so only the settings count and not the name, folders or pins.
  EXPECT_EQ(static_cast<const ProjectSettings&>(*unchanged),
            static_cast<const ProjectSettings&>(*updated));
  // Copies just the settings part of the project, so a single list can be changed while the others
  // go back as they were.
  ProjectSettings noFolders = *updated;
  noFolders.ExcludeDirs.clear();
  auto cleared = service->UpdateProject({.Name = "demo", .Root = otherRoot, .Settings = noFolders});
  ASSERT_TRUE(cleared.has_value());
  // A list without entries is a deliberate choice and is obeyed, whereas the list holding one
  // blank entry above left the extensions as they were.
  EXPECT_TRUE(cleared->ExcludeDirs.empty());
  EXPECT_EQ(cleared->Name, "demo");  // blank new name keeps the name
}

TEST_F(ProjectsTest, UpdateProjectErrors) {
  const std::string root = Tree("src", {});
  Add("Demo", root);
  // Exists only to be in the way of the rename to "OTHER", which differs from it just in case.
  Add("Other", Tree("other", {}));
  const std::string before = ConfigText();
  // A blank name to look up has a message of its own; a blank root gets the same one as when
  // adding.
  const struct {
    UpdateProjectOptions options;
    std::string error;
  } cases[] = {
      {{.Name = "  ", .Root = root}, "project name is required"},
      {{.Name = "Demo", .Root = ""}, "name and root are required"},  // not the working folder
      {{.Name = "Demo", .Root = " \t"}, "name and root are required"},
      {{.Name = "nope", .Root = root}, "project \"nope\" not found"},
      {{.Name = "Demo", .NewName = "OTHER", .Root = root}, "project \"OTHER\" already exists"},
      {{.Name = "Demo", .Root = PathIn("gone")},
       "project folder \"" + PathIn("gone") + "\": stat " + PathIn("gone") +
           ": No such file or directory"},
  };
  for (const auto& c : cases) {
    auto updated = service->UpdateProject(c.options);
    ASSERT_FALSE(updated.has_value()) << c.error;
    EXPECT_EQ(updated.error().Message(), c.error);
  }
  // One comparison covers all the cases, as none of them may save anything.
  EXPECT_EQ(ConfigText(), before);
}

TEST_F(ProjectsTest, UpdateProjectBringsAHandChosenFolderBelowTheRoot) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Demo", root);
  // Imitates a configuration edited by hand: the backups now belong outside the backup root.
  EditConfig([&](Config& cfg) { cfg.Projects[0].BackupDir = PathIn("elsewhere/mine"); });
  // Adding the project created this folder with its layout. Left in place it would not be empty,
  // and the move back would be refused.
  ASSERT_TRUE(platform::RemoveAll(path::Join(BackupRoot(), "demo")).has_value());
  // Creates the hand-chosen folder with a snapshot in it, so that there is something to move.
  ASSERT_TRUE(service->Snapshot("Demo", "manual").has_value());
  auto updated = service->UpdateProject({.Name = "Demo", .Root = root});
  ASSERT_TRUE(updated.has_value()) << updated.error().Message();
  // The name did not change, yet the update still brings the folder to its regular place below the
  // root.
  EXPECT_EQ(updated->BackupDir, path::Join(BackupRoot(), "demo"));
  EXPECT_FALSE(platform::Exists(PathIn("elsewhere/mine")));
  EXPECT_EQ(service->ListSnapshots("Demo")->size(), 1u);
}

// Names that differ only in letters' case or punctuation would share one folder.
TEST_F(ProjectsTest, ANewProjectGetsAFreeBackupFolderAndKeepsIt) {
  const std::string first = Tree("first", {{"a.go", "first"}});
  const std::string second = Tree("second", {{"b.go", "second"}});
  EXPECT_EQ(Add("My App", first).BackupDir, path::Join(BackupRoot(), "my-app"));
  // The names differ and so may coexist, but both lead to "my-app"; the second project gets the
  // first free number, 2.
  EXPECT_EQ(Add("my-app", second).BackupDir, path::Join(BackupRoot(), "my-app-2"));
  // The same folder twice, as a person may agree to.
  auto third = service->AddProject({.Name = "My:App", .Root = second, .AllowOverlap = true});
  ASSERT_TRUE(third.has_value()) << third.error().Message();
  EXPECT_EQ(third->Project.BackupDir, path::Join(BackupRoot(), "my-app-3"));
  // Each project must list exactly its own snapshot; in a shared folder both would see two.
  ASSERT_TRUE(service->Snapshot("My App", "manual").has_value());
  ASSERT_TRUE(service->Snapshot("my-app", "manual").has_value());
  for (const char* name : {"My App", "my-app"}) {
    auto snapshots = service->ListSnapshots(name);
    ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
    EXPECT_EQ(snapshots->size(), 1u) << name;
  }

  // An edit that keeps the folder name keeps the numbered folder.
  auto kept = service->UpdateProject({.Name = "MY-APP", .NewName = "my-app", .Root = second,
                                      .Settings = ProjectSettings{.KeepRecent = 5}});
  ASSERT_TRUE(kept.has_value()) << kept.error().Message();
  EXPECT_EQ(kept->BackupDir, path::Join(BackupRoot(), "my-app-2"));
  EXPECT_EQ(service->ListSnapshots("my-app")->size(), 1u);
}

TEST_F(ProjectsTest, ABackupFolderNeverOverlapsAnotherOrARoot) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("My App", root);
  Add("Web", Tree("web", {}));
  // Web's backups now lie outside the backup root, so the last case can fail only through the
  // check against other projects' folders.
  EditConfig([&](Config& cfg) { cfg.Projects[1].BackupDir = Tree("hand/web", {}); });
  const std::string appDir = path::Join(BackupRoot(), "my-app");
  const std::string before = ConfigText();
  // The root is tested from above (home contains it), at the same place and from below (a folder
  // inside My App's backups). The last case contains another project's backup folder without
  // touching the root.
  const struct {
    std::string name, root, error;
  } adds[] = {
      {"home", Home(),
       "project folder \"" + Home() + "\" overlaps the backup root \"" + BackupRoot() + "\""},
      {"at-root", BackupRoot(),
       "project folder \"" + BackupRoot() + "\" overlaps the backup root \"" + BackupRoot() +
           "\""},
      {"in-app", Tree("CodeBackups/my-app/blobs", {}),
       "project folder \"" + appDir + "/blobs\" overlaps the backup root \"" + BackupRoot() +
           "\""},
      {"hand", PathIn("hand"),
       "root path " + PathIn("hand") + " contains the backup directory of project \"Web\""},
  };
  for (const auto& c : adds) {
    auto added = service->AddProject({.Name = c.name, .Root = c.root});
    ASSERT_FALSE(added.has_value()) << c.name;
    EXPECT_EQ(added.error().Message(), c.error);
  }
  // "my:app" is a different name from "My App", so the name check passes and the folder check has
  // to catch it. A rename onto a taken folder is refused, where a new project would get a number.
  const struct {
    UpdateProjectOptions options;
    std::string error;
  } updates[] = {
      {{.Name = "Web", .NewName = "my:app", .Root = PathIn("web")},
       "backup directory " + appDir + " is the backup directory of project \"My App\""},
      {{.Name = "Web", .Root = BackupRoot()},
       "project folder \"" + BackupRoot() + "\" overlaps the backup root \"" + BackupRoot() +
           "\""},
      {{.Name = "My App", .Root = Home()},
       "project folder \"" + Home() + "\" overlaps the backup root \"" + BackupRoot() + "\""},
  };
  for (const auto& c : updates) {
    auto updated = service->UpdateProject(c.options);
    ASSERT_FALSE(updated.has_value()) << c.error;
    EXPECT_EQ(updated.error().Message(), c.error);
  }
  EXPECT_EQ(ConfigText(), before);
  // A refused update must not have moved either folder, wherever it lies.
  EXPECT_TRUE(platform::Exists(path::Join(appDir, "project.json")));
  EXPECT_TRUE(platform::Exists(PathIn("hand/web")));
}

TEST_F(ProjectsTest, DeleteProjectKeepsTheBackupsUnlessAsked) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Demo", root);
  Add("Other", Tree("other", {{"a.go", "1"}}));
  // Without the flag only the entry in the configuration goes.
  ASSERT_TRUE(service->DeleteProject("DEMO", false).has_value());
  // Must hold before the next line takes index 0.
  ASSERT_EQ(Loaded().Projects.size(), 1u);
  EXPECT_EQ(Loaded().Projects[0].Name, "Other");
  EXPECT_TRUE(platform::Exists(path::Join(BackupRoot(), "demo", "project.json")));

  // The backups still lie on the disk, but a project is looked up in the configuration, so a later
  // request to remove them finds no project.
  auto missing = service->DeleteProject("Demo", true);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "project \"Demo\" not found");
}

TEST_F(ProjectsTest, DeleteProjectRemovesBothBackupFoldersInTheBackground) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Demo", root);
  ASSERT_TRUE(service->Snapshot("Demo", "manual").has_value());
  // The root moved on without the backups: the folder below the new root counts too.
  const std::string oldDir = path::Join(BackupRoot(), "demo");
  // Changes only the root; the project's own entry still names the old folder.
  EditConfig([&](Config& cfg) { cfg.BackupRoot = PathIn("NewRoot"); });
  // A folder at the place the project would have below the new root. Together with the old one it
  // makes the "dirs=2" expected in the log.
  WriteFile("NewRoot/demo/stray", "x");

  ASSERT_TRUE(service->DeleteProject("demo", true).has_value());
  EXPECT_TRUE(Loaded().Projects.empty());
  EXPECT_FALSE(platform::Exists(oldDir));  // moved to the trash at once
  EXPECT_FALSE(platform::Exists(PathIn("NewRoot/demo")));
  // Has to come before the trash is read; until the background removal is done, the folders may
  // still be in there.
  const auto [backend, user] = CloseAndReadLogs();  // waits for the removal
  // The trash lies below the current root, even for the folder that came from the old one. It
  // stays in place and only its contents go.
  auto trash = platform::ReadDir(PathIn("NewRoot/.deleted-projects"));
  ASSERT_TRUE(trash.has_value());
  EXPECT_TRUE(trash->empty());
  // The project is logged under its saved name "Demo", though the request said "demo".
  EXPECT_NE(backend.find("scheduling backup cleanup for deleted project=Demo dirs=2"),
            std::string::npos)
      << backend;
  EXPECT_NE(user.find("项目 Demo 的备份已清理完成。"), std::string::npos) << user;
}

TEST_F(ProjectsTest, DeleteProjectWithoutABackupFolderLogsNothing) {
  const std::string root = Tree("src", {});
  Add("Demo", root);
  // Removes the layout that adding the project created, so the deletion finds no folder to clean
  // up.
  ASSERT_TRUE(platform::RemoveAll(path::Join(BackupRoot(), "demo")).has_value());
  // A missing backup folder is no error, even when its removal was asked for.
  ASSERT_TRUE(service->DeleteProject("Demo", true).has_value());
  const auto [backend, user] = CloseAndReadLogs();
  // Both logs are read whole, so adding the project must not have logged anything either.
  EXPECT_EQ(backend, "");
  EXPECT_EQ(user, "");
}

TEST_F(ProjectsTest, SetProjectPaused) {
  Add("Demo", Tree("src", {}));
  // The three calls cover a change of case in both directions and an unknown name; the state is
  // checked in the saved configuration, not in the service.
  ASSERT_TRUE(service->SetProjectPaused("demo", true).has_value());
  EXPECT_TRUE(Loaded().Projects[0].Paused);
  ASSERT_TRUE(service->SetProjectPaused("DEMO", false).has_value());
  EXPECT_FALSE(Loaded().Projects[0].Paused);
  auto missing = service->SetProjectPaused("x", true);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "project \"x\" not found");
}

// Each dropped folder becomes a project with the default settings, or says why not.
TEST_F(ProjectsTest, DroppedFoldersBecomeProjectsOrSayWhyNot) {
  // Both folders are called "web", so the project names taken from them collide.
  const std::string web = Tree("work/web", {{"a.go", "a"}});
  const std::string other = Tree("elsewhere/web", {{"b.go", "b"}});
  WriteFile("work/notes.txt", "a file");
  // The root has to exist to be reported as overlapping. The path "inside" below it is never
  // created and therefore counts as not a folder.
  ASSERT_TRUE(platform::MakeDirs(BackupRoot()).has_value());
  // Eight entries give seven results, as the empty one is skipped without an outcome. Web comes
  // twice: the first adds it, so the second finds it already a project within the same call.
  auto dropped = service->AddDroppedFolders(
      {" " + web + " ", "", other, web, PathIn("work/notes.txt"), PathIn("missing"),
       BackupRoot(), path::Join(BackupRoot(), "inside")});
  ASSERT_TRUE(dropped.has_value()) << dropped.error().Message();
  using Outcome = DroppedFolder::Outcome;
  // In the order of the entries, with a project name only where one was added.
  const std::vector<std::pair<Outcome, std::string>> expected = {
      {Outcome::kAdded, "web"},  {Outcome::kAdded, "web-2"},  // the name made unique
      {Outcome::kAlreadyAProject, ""}, {Outcome::kNotAFolder, ""}, {Outcome::kNotAFolder, ""},
      {Outcome::kOverlapsBackupRoot, ""}, {Outcome::kNotAFolder, ""}};
  // Stops here on a different count, since the loop indexes both lists together.
  ASSERT_EQ(dropped->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE((*dropped)[i].Folder);
    EXPECT_EQ((*dropped)[i].Result, expected[i].first);
    EXPECT_EQ((*dropped)[i].Project, expected[i].second);
  }
  EXPECT_EQ((*dropped)[0].Folder, web);  // trimmed
  const Config cfg = Loaded();
  // The refused entries must leave no trace in the configuration.
  ASSERT_EQ(cfg.Projects.size(), 2u);
  const ProjectConfig* added = cfg.ProjectByName("web-2");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Root, other);
  ProjectConfig defaults;
  // Assigns through the base type, so only the settings part is filled.
  static_cast<ProjectSettings&>(defaults) = DefaultProjectSettings(cfg);
  // The expected values need the same normalising as a saved project, or the comparison could fail
  // over form alone.
  defaults.Normalize(cfg);
  EXPECT_EQ(static_cast<const ProjectSettings&>(*added),
            static_cast<const ProjectSettings&>(defaults));
}

}  // namespace
}  // namespace kestrova
