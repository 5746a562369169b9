// The health report, the project list and the snapshot list.

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "platform/local_time.h"
#include "service_fixture.h"
#include "service/runtime_status.h"
#include "support/recorder.h"
#include "store/layout.h"
#include "store/snapshot.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

// Inside this namespace, testing means kestrova::testing, the project's own helpers, and not the
// namespace of GoogleTest.
class ViewsTest : public testing::ServiceTest {};

TEST_F(ViewsTest, DoctorReportsFoldersWithoutFailing) {
  const std::string ok = Tree("ok", {{"a.go", "1"}});
  const std::string gone = Tree("gone", {});
  const std::string file = WriteFile("file-root", "x");
  Add("fine", ok);
  Add("gone", gone);
  Add("nobackup", ok);
  // This project is written straight into the configuration with a regular file as its root. It
  // sets no BackupDir, and doctor is expected to find the folder made for it below under
  // BackupRoot() by the project's name.
  EditConfig([&](Config& cfg) {
    ProjectConfig onFile;
    onFile.Name = "file";
    onFile.Root = file;
    onFile.IncludeExt = {".go"};
    cfg.Projects.push_back(onFile);
  });
  // The folders are removed only after every project is configured, and fine gets its snapshot
  // first, so that each project ends up in one distinct state.
  ASSERT_TRUE(service->Snapshot("fine", "manual").has_value());
  ASSERT_TRUE(platform::RemoveAll(gone).has_value());
  ASSERT_TRUE(platform::RemoveAll(path::Join(BackupRoot(), "nobackup")).has_value());
  ASSERT_TRUE(platform::MakeDirs(path::Join(BackupRoot(), "file", "snapshots")).has_value());

  auto report = service->Doctor("");
  ASSERT_TRUE(report.has_value()) << report.error().Message();
  EXPECT_EQ(report->ConfigPath, PathIn(".config/Kestrova/config.json"));
  EXPECT_EQ(report->Loaded.Projects.size(), 4u);
  const auto& s = report->Statuses;
  ASSERT_EQ(s.size(), 4u);
  const std::string backupGone = path::Join(BackupRoot(), "nobackup");
  // The rows stand in configuration order, since they are compared with the statuses by index. A
  // missing folder clears its own flag and leaves its stat error in LastError; the other folder of
  // the same project is still judged separately.
  const struct {
    std::string name;
    bool source, backup;
    int64_t snapshots;
    std::string error;
  } want[] = {
      {"fine", true, true, 1, ""},
      {"gone", false, true, 0, "stat " + gone + ": No such file or directory"},
      {"nobackup", true, false, 0, "stat " + backupGone + ": No such file or directory"},
      {"file", false, true, 0, ""},  // a file as root is not OK, yet no error to tell
  };
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].Name, want[i].name);
    EXPECT_EQ(s[i].SourceOK, want[i].source) << want[i].name;
    EXPECT_EQ(s[i].BackupOK, want[i].backup) << want[i].name;
    EXPECT_EQ(s[i].Snapshots, want[i].snapshots) << want[i].name;
    EXPECT_EQ(s[i].LastError, want[i].error) << want[i].name;
  }
  // Naming a project, in any case, narrows the report to that one. A broken project is still a
  // report, while an unknown name is an error.
  auto one = service->Doctor("GONE");
  ASSERT_TRUE(one.has_value());
  ASSERT_EQ(one->Statuses.size(), 1u);
  EXPECT_EQ(one->Statuses[0].Name, "gone");
  auto missing = service->Doctor("nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "project \"nope\" not found");
}

TEST_F(ViewsTest, ListProjectItemsSortedWithCountsAndStatus) {
  const std::string root = Tree("src", {{"a.go", "1"}});
  // Added in the order gamma, Beta, alpha and expected back as alpha, Beta, gamma. Sorting by
  // bytes would put the capital B first, so the order has to ignore case.
  Add("gamma", Tree("gone", {}));
  Add("Beta", root);
  Add("alpha", root);
  ASSERT_TRUE(service->Snapshot("alpha", "manual").has_value());
  ASSERT_TRUE(service->Snapshot("alpha", "manual").has_value());
  ASSERT_TRUE(platform::RemoveAll(path::Join(BackupRoot(), "gamma")).has_value());
  ASSERT_TRUE(platform::RemoveAll(PathIn("gone")).has_value());  // gamma cannot start watching
  ASSERT_TRUE(service->SetProjectPaused("Beta", true).has_value());
  // Declared before the thread on purpose: locals are destroyed in reverse order, so the jthread
  // asks Run to stop and joins it while the recorder that the listener writes to still exists.
  testing::Recorder<bool> changes;
  // The listener is set before Run starts, so that no change of status can slip by unseen.
  service->SetRuntimeListener([&changes] { changes.Add(true); });
  std::jthread run([this](std::stop_token token) { (void)service->Run(token); });
  // gamma failed, alpha watching (its startup check reports as well)
  ASSERT_TRUE(changes.WaitUntil([&](const std::vector<bool>&) {
    // A recorded change says only that something happened, so the condition reads the list anew.
    // Startup reports its changes one by one, and waiting for both final states avoids checking a
    // half-started service.
    auto now = service->ListProjectItems();
    return now && now->size() == 3 && (*now)[0].Status == kStatusWatching &&
           (*now)[2].Status == kStatusStartFailed;
  }));

  auto items = service->ListProjectItems();
  ASSERT_TRUE(items.has_value()) << items.error().Message();
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].Name, "alpha");
  EXPECT_EQ((*items)[1].Name, "Beta");
  EXPECT_EQ((*items)[2].Name, "gamma");
  // alpha has two snapshots, and the item must name the newer one.
  EXPECT_EQ((*items)[0].LastSnapshot, service->ListSnapshots("alpha")->front().ID);
  EXPECT_EQ((*items)[0].Status, kStatusWatching);
  EXPECT_EQ((*items)[1].Status, kStatusPaused);
  EXPECT_TRUE((*items)[1].Paused);
  EXPECT_EQ((*items)[2].Status, kStatusStartFailed);
  EXPECT_EQ((*items)[2].Snapshots, 0);  // backup folder gone: listed all the same
  EXPECT_EQ((*items)[2].LastSnapshot, "");
}

TEST(SnapshotReasonTest, Labels) {
  // Known reasons are matched without the blanks around them (" fsnotify ") but with their case,
  // so "Manual" is not "manual" and comes back as it is. An unknown reason is returned untouched,
  // blanks included, and one with nothing but blanks gets the label for an unknown reason.
  const struct {
    std::string reason, label;
  } cases[] = {
      {"manual", "手动备份"},      {"界面手动快照", "手动备份"}, {" fsnotify ", "文件变化"},
      {"startup-scan", "启动扫描"}, {"periodic-scan", "定时扫描"}, {"Manual", "Manual"},
      {" custom ", " custom "},     {"  ", "未知原因"},           {"", "未知原因"},
  };
  for (const auto& c : cases) EXPECT_EQ(localizeSnapshotReason(c.reason), c.label) << c.reason;
}

// Writes manifests directly into the store instead of taking snapshots, so that each test fixes
// the ID, the time and the reason itself. The source tree stays empty because nothing scans it.
class SnapshotListTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    project = Add("web", Tree("src", {}));
  }
  // A failing ASSERT in here leaves only this helper, not the test that called it. The first three
  // summary numbers are the files, the added and the changed ones, which the list test reads back
  // as 3, 2 and 1.
  void Manifest(std::string id, std::string createdAt, std::string reason) {
    Snapshot s;
    s.ID = std::move(id);
    s.ProjectName = "web";
    s.CreatedAt = ParseRFC3339(createdAt).value();
    s.Reason = std::move(reason);
    s.Summary = {3, 2, 1, 0};
    ASSERT_TRUE(saveSnapshot(PathsFor(project.BackupDir), s).has_value());
  }
  ProjectConfig project;
};

// The time zone for one test; the C library reads it again on both ends.
class ScopedZone {
 public:
  // The member is initialised before the body runs, so tzset already sees the new value of TZ.
  explicit ScopedZone(const std::string& zone) : env_("TZ", zone) { ::tzset(); }
  ~ScopedZone() { ::tzset(); }

 private:
  testing::ScopedEnv env_;
};

TEST_F(SnapshotListTest, NewestFirstInLocalTimeWithLabels) {
  if (!platform::FollowsTzVariable()) GTEST_SKIP() << "the time zone is the system's setting here";
  const ScopedZone zone("Asia/Shanghai");
  // Saved oldest first, while the list must return the newest first. At eight hours ahead of UTC,
  // 00:00 becomes 08:00 on the same day and 23:30 becomes 07:30 on the next.
  Manifest("20250101-000000.000", "2025-01-01T00:00:00Z", "fsnotify");
  Manifest("20250102-233000.000", "2025-01-02T23:30:00Z", "manual");
  auto views = service->ListSnapshots("WEB");
  ASSERT_TRUE(views.has_value()) << views.error().Message();
  ASSERT_EQ(views->size(), 2u);
  EXPECT_EQ((*views)[0].ID, "20250102-233000.000");
  EXPECT_EQ((*views)[0].CreatedAt, "2025-01-03 07:30:00");  // east of UTC: the next day
  EXPECT_EQ((*views)[0].Reason, "手动备份");
  // The view carries both forms: Reason is the label for display, RecordedReason the text as
  // stored in the manifest.
  EXPECT_EQ((*views)[0].RecordedReason, "manual");
  EXPECT_EQ((*views)[1].CreatedAt, "2025-01-01 08:00:00");
  EXPECT_EQ((*views)[1].Reason, "文件变化");
  EXPECT_EQ((*views)[1].RecordedReason, "fsnotify");
  EXPECT_EQ((*views)[1].FileCount, 3);
  EXPECT_EQ((*views)[1].AddedCount, 2);
  EXPECT_EQ((*views)[1].ChangedCount, 1);
  EXPECT_FALSE((*views)[0].Pinned);
}

TEST_F(SnapshotListTest, PinnedSnapshotsAreMarked) {
  Manifest("20250101-000000.000", "2025-01-01T00:00:00Z", "manual");
  Manifest("20250102-000000.000", "2025-01-02T00:00:00Z", "manual");
  // The older snapshot is pinned, which is index 1 in a list that runs newest first.
  EditConfig([](Config& cfg) { cfg.Projects[0].PinnedSnapshots = {"20250101-000000.000"}; });
  auto views = service->ListSnapshots("web");
  ASSERT_TRUE(views.has_value()) << views.error().Message();
  ASSERT_EQ(views->size(), 2u);
  EXPECT_FALSE((*views)[0].Pinned);
  EXPECT_TRUE((*views)[1].Pinned);
}

TEST_F(SnapshotListTest, OneUnreadableManifestFailsTheWholeList) {
  Manifest("20250101-000000.000", "2025-01-01T00:00:00Z", "manual");
  // The broken manifest lies beside a good one, so a list that skipped it would succeed with one
  // entry. The error must come through instead of a history that silently looks shorter.
  WriteFile("CodeBackups/web/snapshots/20250102-000000.000.json", "{ not json");
  auto views = service->ListSnapshots("web");
  ASSERT_FALSE(views.has_value());
  EXPECT_TRUE(views.error().Message().starts_with("parse snapshot: ")) << views.error().Message();
}

}  // namespace
}  // namespace kestrova
