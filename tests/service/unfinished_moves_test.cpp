// Backup moves cut short by a crash, in every stage: what doctor says, and how the next writer
// or mover settles them so that config.json names a complete folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "service/backup_move.h"
#include "platform/folder_tree.h"
#include "service_fixture.h"
#include "store/catalogue.h"

namespace kestrova::testing {
namespace {

using ::testing::HasSubstr;

class UnfinishedMovesTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Add("web", Tree("web", {{"main.go", "package main"}}));
    auto taken = service->Snapshot("web", "manual");
    ASSERT_TRUE(taken.has_value()) << taken.error().Message();
    from_ = BackupRoot() + "/web";
    to_ = PathIn("NewBackups/web");
    ASSERT_TRUE(platform::MakeDirs(PathIn("NewBackups")).has_value());
  }

  std::string ConfiguredDir() const { return Loaded().ProjectByName("web")->BackupDir; }
  size_t Manifests(const std::string& dir) const {
    auto manifests = ListSnapshots(dir);
    return manifests ? manifests->size() : 0;
  }
  void Copy(const std::string& from, const std::string& to) const {
    ASSERT_TRUE(platform::CopyTree(from, to).has_value());
  }
  void Rename(const std::string& from, const std::string& to) const {
    ASSERT_TRUE(platform::Rename(from, to).has_value());
  }
  void RecordAt(const std::string& dir) const {
    EditConfig([&](Config& cfg) { cfg.ProjectByName("web")->BackupDir = dir; });
  }

  std::string from_, to_;
};

// Each stage a mover can die in, laid out by hand, and where the history must end up.
struct Stage {
  const char* what;
  std::function<void()> layOut;
  bool historyMoved;  // the project's folder is the new one afterwards
  // What doctor names as the folder holding the history; none when nothing is unfinished.
  enum { kNothing, kOld, kNew } doctorNames;
};

TEST_F(UnfinishedMovesTest, EveryStageIsReportedThenSettledByTheNextWriter) {
  const Stage stages[] = {
      {"copy cut short",
       [this] { Copy(from_, BackupMoveStagingDir(to_)); },
       false, Stage::kOld},
      {"renamed, not yet recorded",
       [this] { Rename(from_, to_); },
       true, Stage::kNew},
      {"copied, not yet recorded", [this] { Copy(from_, to_); },
       false, Stage::kOld},
      {"recorded, old folder still there",
       [this] {
         Copy(from_, to_);
         RecordAt(to_);
       },
       true, Stage::kNew},
      {"recorded, old folder half removed",
       [this] {
         Copy(from_, to_);
         RecordAt(to_);
         Rename(from_, BackupMoveAsideDir(from_));
         ASSERT_TRUE(platform::RemoveAll(BackupMoveAsideDir(from_) + "/blobs").has_value());
       },
       true, Stage::kNothing},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.what);
    const size_t before = Manifests(from_);
    ASSERT_TRUE(SaveBackupMoveJournal({{from_, to_}}).has_value());
    stage.layOut();

    auto report = service->Doctor("web");
    ASSERT_TRUE(report.has_value()) << report.error().Message();
    if (stage.doctorNames == Stage::kNothing) {
      EXPECT_EQ(report->Statuses[0].LastError, "");
    } else {
      const std::string& history = stage.doctorNames == Stage::kOld ? from_ : to_;
      EXPECT_THAT(report->Statuses[0].LastError,
                  HasSubstr("was interrupted; the history is in " + history + ";"));
    }

    // The next snapshot settles the journal first and lands in the complete folder.
    auto taken = service->Snapshot("web", "manual");
    ASSERT_TRUE(taken.has_value()) << taken.error().Message();
    const std::string now = stage.historyMoved ? to_ : from_;
    const std::string other = stage.historyMoved ? from_ : to_;
    EXPECT_EQ(ConfiguredDir(), now);
    EXPECT_EQ(Manifests(now), before + 1);
    EXPECT_FALSE(platform::Exists(other));
    EXPECT_FALSE(platform::Exists(BackupMoveStagingDir(to_)));
    EXPECT_FALSE(platform::Exists(BackupMoveAsideDir(from_)));
    EXPECT_TRUE(LoadBackupMoveJournal()->empty());
    auto healthy = service->Doctor("web");
    ASSERT_TRUE(healthy.has_value());
    EXPECT_EQ(healthy->Statuses[0].LastError, "");

    // Back to the old place for the next stage.
    if (stage.historyMoved) {
      Rename(to_, from_);
      RecordAt(from_);
    }
  }
}

// A folder that another project names now is never taken for a leftover, and a journal that
// cannot be read stops the mover before anything moves.
TEST_F(UnfinishedMovesTest, SettlingSparesNamedFoldersAndRefusesAnUnreadableJournal) {
  Copy(from_, to_);
  RecordAt(to_);
  Add("web2", Tree("web2", {{"a.go", "package a"}}));
  EditConfig([&](Config& cfg) { cfg.ProjectByName("web2")->BackupDir = from_; });
  ASSERT_TRUE(SaveBackupMoveJournal({{from_, to_}}).has_value());
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  EXPECT_TRUE(platform::Exists(from_));
  EXPECT_TRUE(LoadBackupMoveJournal()->empty());

  WriteFile(".config/Kestrova/backup-moves.json", "{\"moves\": [");
  auto moved = service->UpdateSettings({.BackupRoot = PathIn("Third"), .MigrateBackupRoot = true});
  ASSERT_FALSE(moved.has_value());
  EXPECT_THAT(moved.error().Message(), HasSubstr("parse backup move journal"));
  EXPECT_EQ(ConfiguredDir(), to_);
  EXPECT_FALSE(platform::Exists(PathIn("Third")));
}

// A migration names each project's new place as soon as it is there: a failure at the second
// project leaves the first recorded where it now is, and no journal behind.
TEST_F(UnfinishedMovesTest, AMigrationRecordsEachProjectAsItArrives) {
  Add("api", Tree("api", {{"a.go", "package a"}}));
  WriteFile("Moved/api/occupied", "someone else's file");
  auto moved = service->UpdateSettings({.BackupRoot = PathIn("Moved"), .MigrateBackupRoot = true});
  ASSERT_FALSE(moved.has_value());
  EXPECT_THAT(moved.error().Message(), HasSubstr("already exists and is not empty"));
  const Config cfg = Loaded();
  EXPECT_EQ(cfg.ProjectByName("web")->BackupDir, PathIn("Moved/web"));
  EXPECT_EQ(cfg.ProjectByName("api")->BackupDir, BackupRoot() + "/api");
  EXPECT_EQ(cfg.BackupRoot, BackupRoot());  // the other settings wait for the whole move
  EXPECT_EQ(Manifests(PathIn("Moved/web")), 1u);
  EXPECT_FALSE(platform::Exists(from_));
  EXPECT_TRUE(LoadBackupMoveJournal()->empty());
  EXPECT_EQ(ReadFileOrFail(PathIn("Moved/api/occupied")), "someone else's file");
}

}  // namespace
}  // namespace kestrova::testing
