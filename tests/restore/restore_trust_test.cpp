// Which target files a restore in place reads and writes: a regular file with the size and
// time the snapshot recorded is taken to hold the recorded content without being read; any
// other is hashed (change restore) or written (whole restore).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "project/rules.h"
#include "restore/change_plan.h"
#include "restore/restore.h"
#include "restore/snapshot_index.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;
using Strings = std::vector<std::string>;

class RestoreTrustTest : public testing::StoreTest {
 protected:
  struct Case {
    std::string rel;
    std::function<void(const std::string&)> change;
    bool differs;       // restored by a change restore
    bool written;       // written by a whole restore
    std::string after;  // the content once either restore is done
  };

  // Each file's first content is its name without ".go".
  void SetUp() override {
    StoreTest::SetUp();
    cases_ = {
        {"same.go", [](const std::string&) {}, false, false, "same"},
        // Documented: bytes changed behind the recorded size and time are not seen.
        {"forged.go", [this](const std::string& rel) { WriteKeepingRecordedTime(rel, "FORGED"); },
         false, false, "FORGED"},
        {"touched.go", [this](const std::string& rel) { Touch(rel); }, false, true, "touched"},
        {"edited.go", [this](const std::string& rel) { Put(rel, "EDITED"); }, true, true,
         "edited"},
        {"grown.go",
         [this](const std::string& rel) { WriteKeepingRecordedTime(rel, "grown, longer"); },
         true, true, "grown"},
        {"gone.go", [this](const std::string& rel) { Erase(rel); }, true, true, "gone"},
    };
    for (const Case& c : cases_) Put(c.rel, c.rel.substr(0, c.rel.size() - 3));
    snapshot_ = MustSnapshot();
    for (const Case& c : cases_) c.change(c.rel);
    Put("extra.go", "not in the snapshot");
  }

  // Writes `content` over `rel` and gives it back the time the snapshot recorded.
  void WriteKeepingRecordedTime(const std::string& rel, const std::string& content) {
    WriteFile("project/" + rel, content);
    ASSERT_TRUE(platform::SetModTime(ProjectPath(rel), Recorded(rel).ModTime).has_value());
  }

  const SnapshotFile& Recorded(const std::string& rel) const {
    return *restore::findSnapshotFile(snapshot_, rel);
  }

  Result<SnapshotChangePlan> Plan() const {
    return buildSnapshotChangePlan(snapshot_, project_.Root, true,
                                   FromConfig(normalizedProject(project_)));
  }

  std::vector<Case> cases_;
  Snapshot snapshot_;
};

TEST_F(RestoreTrustTest, AChangeRestoreReadsOnlyFilesWhoseSizeOrTimeMoved) {
  const auto plan = Plan();
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  Strings differ;
  for (const Case& c : cases_) {
    if (c.differs) differ.push_back(c.rel);
  }
  std::sort(differ.begin(), differ.end());
  EXPECT_EQ(plan->Restore, differ);
  EXPECT_EQ(plan->Delete, Strings{"extra.go"});

  const auto done = restore::RestoreFiles(snapshot_, project_.BackupDir, project_.Root, plan->Restore, plan->Delete, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(done.has_value()) << done.error().Message();
  for (const Case& c : cases_) {
    EXPECT_EQ(ReadFileOrFail(ProjectPath(c.rel)), c.after) << c.rel;
  }
  EXPECT_FALSE(platform::Exists(ProjectPath("extra.go")));

  // Restored files carry the time of the restore, not the recorded one: the next comparison
  // reads them and finds nothing to do.
  const auto restored = platform::Stat(ProjectPath("edited.go"));
  ASSERT_TRUE(restored.has_value());
  EXPECT_NE(restored->modTime, Recorded("edited.go").ModTime);
  const auto again = Plan();
  ASSERT_TRUE(again.has_value()) << again.error().Message();
  EXPECT_EQ(*again, SnapshotChangePlan{});
}

TEST_F(RestoreTrustTest, AWholeRestoreLeavesFilesThatMatchBySizeAndTime) {
  restore::Options options;
  options.ProjectRoot = project_.Root;
  options.BackupDir = project_.BackupDir;
  options.DeleteExtra = true;
  options.Rules = FromConfig(normalizedProject(project_));
  const auto preview = restore::Apply(snapshot_, options, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(preview.has_value()) << preview.error().Message();
  // The preview still names every existing target, kept or written.
  EXPECT_EQ(preview->Overwrite.size(), cases_.size() - 1);
  EXPECT_EQ(preview->Create, Strings{ProjectPath("gone.go")});
  EXPECT_EQ(preview->Delete, Strings{ProjectPath("extra.go")});

  for (const Case& c : cases_) {
    SCOPED_TRACE(c.rel);
    EXPECT_EQ(ReadFileOrFail(ProjectPath(c.rel)), c.after);
    const auto info = platform::Stat(ProjectPath(c.rel));
    ASSERT_TRUE(info.has_value());
    // A file left alone keeps the recorded time; a written one has the restore's.
    EXPECT_EQ(info->modTime == Recorded(c.rel).ModTime, !c.written);
  }
  EXPECT_FALSE(platform::Exists(ProjectPath("extra.go")));
}

}  // namespace
}  // namespace kestrova
