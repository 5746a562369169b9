// Settings, backup-root migration, the start-on-boot entry and the watching state.

#include <gtest/gtest.h>

#include "platform/start_on_boot.h"
#include "service_fixture.h"
#include "support/user_registry.h"
#include "config/defaults.h"

namespace kestrova {
namespace {

// Changes settings through the service and checks three places against each other: the returned
// view, the saved configuration and the disk, meaning backup folders and the start-on-boot entry.
// Most tests take the present settings from Current, alter a few fields and pass them to
// UpdateSettings. The migration tests first create projects and snapshots under the old root, then
// compare where each folder and each recorded path ended up. Failures are provoked with ordinary
// files placed where a folder is needed.
class SettingsTest : public testing::ServiceTest {
 protected:
  // Repeats the present switches and leaves the root blank, which keeps the current root, so a
  // test changes just the fields it sets afterwards.
  UpdateSettingsOptions Current() {
    auto view = service->LoadSettings();
    EXPECT_TRUE(view.has_value());
    return {.BackupRoot = "",
            .MinimizeToTrayOnClose = view->MinimizeToTrayOnClose,
            .StartOnBoot = view->StartOnBoot,
            .ResumeWatchingOnLaunch = view->ResumeWatchingOnLaunch};
  }
  // A file where the autostart folder belongs: the entry can be neither read nor written.
  // Makes writing the start-on-boot entry fail; false where a test cannot (Windows keeps the
  // entry in the registry).
  bool BlockAutostart() const {
    if (!testing::StartOnBootLivesInFiles()) return false;
    WriteFile(".config/autostart", "not a folder");
    return true;
  }
};

TEST_F(SettingsTest, DefaultsWithoutAConfigurationFile) {
  auto view = service->LoadSettings();
  ASSERT_TRUE(view.has_value()) << view.error().Message();
  EXPECT_EQ(*view, (SettingsView{.BackupRoot = BackupRoot(),
                                 .MinimizeToTrayOnClose = true,
                                 .StartOnBoot = false,
                                 .ResumeWatchingOnLaunch = true,
                                 .ScanIntervalSeconds = 300,
                                 .DebounceSeconds = 30,
                                 .NewProject = DefaultProjectSettings(Loaded())}));
  // Reading the settings must not create the configuration file.
  EXPECT_FALSE(platform::Exists(PathIn(".config/Kestrova/config.json")));
}

TEST_F(SettingsTest, StartOnBootFollowsTheEntry) {
  // Configuration on, entry missing: written again and reported on.
  EditConfig([](Config& cfg) { cfg.StartOnBoot = true; });
  // Loading does more than read here: it restores the missing entry, which the next check finds on
  // disk.
  EXPECT_TRUE(service->LoadSettings()->StartOnBoot);
  EXPECT_TRUE(platform::IsStartOnBootEnabled().value());

  // Configuration off, entry present: reported on, configuration untouched.
  EditConfig([](Config& cfg) { cfg.StartOnBoot = false; });
  // The whole text is compared, so that loading may not rewrite any part of the file.
  const std::string before = ConfigText();
  EXPECT_TRUE(service->LoadSettings()->StartOnBoot);
  EXPECT_EQ(ConfigText(), before);

  // Configuration on, entry cannot be written: reported off.
  ASSERT_TRUE(platform::RemoveAll(PathIn(".config/autostart")).has_value());
  // The skip comes this late so that the two cases above still run on every platform.
  if (!BlockAutostart()) GTEST_SKIP() << "the start-on-boot entry cannot be made to fail here";
  EditConfig([](Config& cfg) { cfg.StartOnBoot = true; });
  EXPECT_FALSE(service->LoadSettings()->StartOnBoot);
}

TEST_F(SettingsTest, UpdateSettingsWithoutMigration) {
  const std::string root = Tree("src", {});
  Add("keeps", root);
  Add("follows", root);
  Add("own", root);
  // Only the third project differs from the common interval of 300, which marks it as having a
  // value of its own.
  EditConfig([](Config& cfg) { cfg.Projects[2].ScanIntervalSecs = 120; });

  auto view = service->UpdateSettings({.BackupRoot = " " + PathIn("NewRoot") + " ",
                                       .MigrateBackupRoot = false,
                                       .MinimizeToTrayOnClose = false,
                                       .StartOnBoot = true,
                                       .ResumeWatchingOnLaunch = false,
                                       .ScanIntervalSeconds = 600,
                                       .DebounceSeconds = 0});
  ASSERT_TRUE(view.has_value()) << view.error().Message();
  // The spaces around the root are trimmed, and the requested debounce of 0 comes back as 30, the
  // value that was in force before.
  EXPECT_EQ(*view, (SettingsView{.BackupRoot = PathIn("NewRoot"),
                                 .MinimizeToTrayOnClose = false,
                                 .StartOnBoot = true,
                                 .ResumeWatchingOnLaunch = false,
                                 .ScanIntervalSeconds = 600,
                                 .DebounceSeconds = 30,
                                 .NewProject = DefaultProjectSettings(Loaded())}));
  const Config cfg = Loaded();
  // This project still had the old common value of 300, so it moves along to 600.
  EXPECT_EQ(cfg.Projects[0].ScanIntervalSecs, 600);
  EXPECT_EQ(cfg.Projects[2].ScanIntervalSecs, 120);  // its own value stays
  EXPECT_EQ(cfg.Projects[0].BackupDir, path::Join(BackupRoot(), "keeps"));  // not moved
  EXPECT_TRUE(platform::IsStartOnBootEnabled().value());

  // A blank root keeps the root; turning start on boot off removes the entry.
  auto again = service->UpdateSettings(Current());
  // Current leaves the root blank, and the root set by the first update must survive that.
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->BackupRoot, PathIn("NewRoot"));
  auto off = Current();
  off.StartOnBoot = false;
  ASSERT_TRUE(service->UpdateSettings(off).has_value());
  // The path of the entry itself is checked, so switching off has to delete the file and not just
  // change the setting.
  EXPECT_FALSE(platform::Exists(platform::StartOnBootEntryPath().value()));
}

TEST_F(SettingsTest, MigrationMovesEveryProjectBelowTheNewRoot) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Web", root);
  Add("Api", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // Api now has nothing to move, while Web has a version, so one migration covers both a full and
  // a missing folder.
  ASSERT_TRUE(platform::RemoveAll(path::Join(BackupRoot(), "api")).has_value());

  auto options = Current();
  options.BackupRoot = PathIn("moved/root");
  options.MigrateBackupRoot = true;
  auto view = service->UpdateSettings(options);
  ASSERT_TRUE(view.has_value()) << view.error().Message();
  const Config cfg = Loaded();
  EXPECT_EQ(cfg.BackupRoot, PathIn("moved/root"));
  // The folder below the new root keeps the lower-case name web, although the project is called
  // Web.
  EXPECT_EQ(cfg.Projects[0].BackupDir, PathIn("moved/root/web"));
  EXPECT_EQ(cfg.Projects[1].BackupDir, PathIn("moved/root/api"));  // missing: created empty
  EXPECT_FALSE(platform::Exists(path::Join(BackupRoot(), "web")));
  // The version is found through the project's new path, so its manifest arrived together with the
  // folder.
  EXPECT_EQ(service->ListSnapshots("web")->size(), 1u);
  EXPECT_TRUE(platform::Exists(PathIn("moved/root/api/snapshots")));
}

// A migration that stops half-way saves where the moved folders are now, and nothing else
// of the request, so the configuration matches the disk.
TEST_F(SettingsTest, AFailedMigrationRecordsTheFoldersAlreadyMoved) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Web", root);
  Add("Api", root);
  // An empty project name takes a snapshot of every project, so Web and Api each have one version
  // to lose or keep.
  ASSERT_TRUE(service->Snapshot("", "manual").has_value());
  // The file makes Api's target a folder that is not empty. Web comes first in the list and is
  // moved before the migration stops at Api.
  WriteFile("moved/api/occupied", "x");

  auto options = Current();
  options.BackupRoot = PathIn("moved");
  options.MigrateBackupRoot = true;
  // A marker value: it must not be saved when the migration fails, so the interval is still 300
  // below.
  options.ScanIntervalSeconds = 999;
  auto view = service->UpdateSettings(options);
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error().Message(),
            "migrate project Api: target backup directory already exists and is not empty: " +
                PathIn("moved/api"));
  const Config cfg = Loaded();
  EXPECT_EQ(cfg.BackupRoot, BackupRoot());
  EXPECT_EQ(cfg.ScanIntervalSeconds, 300);
  // Web is recorded at its new place and Api at its old one, while the common root stays as it
  // was. Each project's versions can therefore still be listed, as the last two checks show.
  EXPECT_EQ(cfg.Projects[0].BackupDir, PathIn("moved/web"));
  EXPECT_EQ(cfg.Projects[1].BackupDir, path::Join(BackupRoot(), "api"));
  EXPECT_EQ(service->ListSnapshots("web")->size(), 1u);
  EXPECT_EQ(service->ListSnapshots("api")->size(), 1u);
}

TEST_F(SettingsTest, AFailedStartOnBootWriteAfterAMigrationRecordsTheMovedFolders) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Web", root);
  // The entry must be blocked before the update, because the migration has to succeed and only the
  // later write of the entry may fail.
  if (!BlockAutostart()) GTEST_SKIP() << "the start-on-boot entry cannot be made to fail here";
  auto options = Current();
  options.BackupRoot = PathIn("moved");
  options.MigrateBackupRoot = true;
  options.StartOnBoot = true;
  auto view = service->UpdateSettings(options);
  ASSERT_FALSE(view.has_value());
  // Only the start of the message is compared, since the rest comes from the operating system.
  EXPECT_TRUE(view.error().Message().starts_with("set start on boot: ")) << view.error().Message();
  const Config cfg = Loaded();
  // The switch and the new root are not saved, but Web's folder has already moved, so its new path
  // has to be recorded.
  EXPECT_FALSE(cfg.StartOnBoot);
  EXPECT_EQ(cfg.BackupRoot, BackupRoot());
  EXPECT_EQ(cfg.Projects[0].BackupDir, PathIn("moved/web"));
}

// The old drive is gone: the project gets an empty folder at the new root.
TEST_F(SettingsTest, MigrationOfAFolderWhoseDriveIsGone) {
  Add("Web", Tree("src", {{"a.go", "1"}}));
  // With a plain file at this name, no folder can exist or be created below it, so
  // unplugged/backups/web is out of reach just as on a missing drive.
  WriteFile("unplugged", "a file where the drive's folder was");
  EditConfig([&](Config& cfg) { cfg.Projects[0].BackupDir = PathIn("unplugged/backups/web"); });
  auto options = Current();
  options.BackupRoot = PathIn("moved");
  options.MigrateBackupRoot = true;
  auto view = service->UpdateSettings(options);
  ASSERT_TRUE(view.has_value()) << view.error().Message();
  EXPECT_EQ(Loaded().Projects[0].BackupDir, PathIn("moved/web"));
  EXPECT_TRUE(platform::Exists(PathIn("moved/web/snapshots")));
  // The migration must leave the old location alone when there is nothing to fetch from it.
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("unplugged")), "a file where the drive's folder was");
}

TEST_F(SettingsTest, MigrationRefusesSharedOrOverlappingFoldersAndMovesNothing) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  Add("Web", root);
  Add("Api", Tree("api", {}));
  ASSERT_TRUE(service->Snapshot("Web", "manual").has_value());
  // Both folders are named "web"; Api's does not exist (yet).
  EditConfig([&](Config& cfg) { cfg.Projects[1].BackupDir = PathIn("elsewhere/web"); });
  const std::string before = ConfigText();
  // The first new root makes the two targets collide. The second lies inside Web's own source
  // folder, where the backups would become part of the project they back up.
  const struct {
    std::string newRoot, error;
  } cases[] = {
      {PathIn("moved"), "migrate project Web: backup directory " + PathIn("moved/web") +
                            " is the backup directory of project \"Api\""},
      {path::Join(root, "backups"), "migrate project Web: backup directory " +
                                        path::Join(root, "backups/web") +
                                        " is inside the root of project \"Web\""},
  };
  for (const auto& c : cases) {
    auto options = Current();
    options.BackupRoot = c.newRoot;
    options.MigrateBackupRoot = true;
    auto view = service->UpdateSettings(options);
    ASSERT_FALSE(view.has_value()) << c.newRoot;
    EXPECT_EQ(view.error().Message(), c.error);
    // Even the new root is not created, so the conflict is found before anything on disk is
    // touched.
    EXPECT_FALSE(platform::Exists(c.newRoot));
  }
  // Compared after both refusals: neither may have changed a single character of the
  // configuration.
  EXPECT_EQ(ConfigText(), before);
  EXPECT_EQ(service->ListSnapshots("Web")->size(), 1u);
}

TEST_F(SettingsTest, WatchingState) {
  // With nothing saved yet, the state reads as not watching.
  EXPECT_FALSE(service->LoadAppState()->Watching);
  ASSERT_TRUE(service->SaveWatchingState(true).has_value());
  // Each saved value is read back with a separate load, in both directions, so a save of false
  // must replace an earlier true.
  EXPECT_TRUE(service->LoadAppState()->Watching);
  ASSERT_TRUE(service->SaveWatchingState(false).has_value());
  EXPECT_FALSE(service->LoadAppState()->Watching);
}

}  // namespace
}  // namespace kestrova
