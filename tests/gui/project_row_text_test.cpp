// The texts of a project row at a moment: the newest version in local time with its age, what
// the watch is doing, the health's tooltip; and the balloons the list calls for.
#include "gui/models/project_row_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include "gui/models/health_notices.h"
#include "gui/models/project_table_model.h"
#include "support/scoped_env.h"

namespace kestrova::gui {
namespace {

// A moment in whole seconds, so the tests can pass "now" themselves and do not depend on the
// clock.
Timestamp At(int64_t unixSeconds) { return Timestamp::FromUnix(unixSeconds, 0); }

// 2026-12-16 03:19:00 UTC.
constexpr int64_t kVersionAt = 1797391140;

// Fixes the local zone at UTC+8, so 03:19 UTC is expected as 11:19 on any machine.
class ShanghaiTime : public ::testing::Test {
 protected:
  // `zone` is set when the fixture is constructed, before SetUp, so tzset reads the new TZ here.
  void SetUp() override { ::tzset(); }
  void TearDown() override {
    // Must come before tzset. In the other order the C library would read Shanghai again and keep
    // it for later tests.
    zone.reset();
    ::tzset();
  }
  std::unique_ptr<testing::ScopedEnv> zone =
      std::make_unique<testing::ScopedEnv>("TZ", "Asia/Shanghai");
};

TEST_F(ShanghaiTime, TheNewestVersionShowsInLocalTimeWithItsAgeAndItsIDAsTooltip) {
  struct Case {
    int64_t later;
    const char* text;
  };
  // Ages are cut down to whole units: 3 hours and 59 seconds is still 3 hours.
  const Case cases[] = {
      {30, "12-16 11:19 · 刚刚"},
      {5 * 60, "12-16 11:19 · 5 分钟前"},
      {3 * 3600 + 59, "12-16 11:19 · 3 小时前"},
      {2 * 86400, "12-16 11:19 · 2 天前"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recentVersionText(At(kVersionAt), At(kVersionAt + c.later)), QString::fromUtf8(c.text));
  }
  projectTableModel model;
  auto id = ParseSnapshotID("20261216-031900.000");
  ASSERT_TRUE(id.has_value());
  model.Set({projectRow::FromItem({.Name = "web",
                                   .LastSnapshot = "20261216-031900.000",
                                   .LastSnapshotAt = *id})});
  // The same text by way of the table: 300 seconds after the version gives 5 minutes. The tooltip
  // keeps the ID, whose time is in UTC and so reads 0319.
  model.SetNow(At(kVersionAt + 300));
  EXPECT_EQ(model.Value(0, 3), "12-16 11:19 · 5 分钟前");
  EXPECT_EQ(model.ToolTip(0, 3), "20261216-031900.000");
}

// The rows run in order of precedence, and each of the first two also sets a value that would lead
// to a lower text, so swapping two checks shows.
TEST(ProjectStatusTextTest, FailureOverRunningOverWaitingOverTheWatchStatus) {
  const Timestamp now = At(1000);
  const ProjectHealth failing{.LastAttempt = now, .LastErrorKind = "permission-denied",
                              .ConsecutiveFailures = 1};
  struct Case {
    ProjectHealth health;
    ProjectActivity activity;
    const char* text;
  };
  // The remaining wait is rounded up: 1011.5 - 1000 = 11.5 seconds shows as 12. A time already
  // past, 999, falls back to the watch status.
  const Case cases[] = {
      {failing, {.BackupPercent = 40}, "⚠ 备份失败"},
      {{}, {.PendingUntil = Timestamp::FromUnix(1012, 1), .BackupPercent = 40}, "备份中 40%"},
      {{}, {.PendingUntil = Timestamp::FromUnix(1011, 500000000)}, "等待变更稳定 (12 秒)"},
      {{}, {.PendingUntil = At(999)}, "▶ 监控中"},
      {{}, {}, "▶ 监控中"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(projectStatusText("▶ 监控中", c.health, c.activity, now), QString::fromUtf8(c.text));
  }
  // No success is recorded here, so the tooltip must say so. It gives the reason and error kind in
  // Chinese and keeps the raw error beside them.
  const QString tip = healthToolTip({.LastAttempt = now,
                                     .LastReason = "fsnotify",
                                     .LastError = "create blobs: permission denied",
                                     .LastErrorKind = "permission-denied",
                                     .ConsecutiveFailures = 3},
                                    now);
  EXPECT_TRUE(tip.contains(QStringLiteral("文件变化"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("没有权限"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("连续失败 3 次"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("还没有成功的备份"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("create blobs: permission denied"))) << tip.toStdString();
  EXPECT_TRUE(healthToolTip({}, now).isEmpty());
}

// The steps share one HealthNotices and build on each other, so their order and times matter.
TEST(HealthNoticesTest, FailuresAreToldOnceAnHourRecoveryAndLossesOnce) {
  // Builds a list with one project that has the given number of failures in a row and of recorded
  // losses.
  const auto item = [](int64_t failures, size_t kept = 0) {
    ProjectListItem it{.Name = "web"};
    it.Health.ConsecutiveFailures = failures;
    it.Health.LastErrorKind = "no-space";
    for (size_t i = 0; i < kept; ++i) {
      it.Health.Kept.push_back({.KeptID = "20261216-031900.000", .LossID = "x", .Lost = 1204});
    }
    return std::vector<ProjectListItem>{it};
  };
  using Kind = HealthNotice::Kind;
  struct Step {
    int64_t at;
    std::vector<ProjectListItem> items;
    std::vector<Kind> told;
  };
  // The first failure is told at 10. At 3700 the hour is over but the count is still 2, so nothing
  // is said until it reaches 3 at 3710. Losses are told only when their number grows, from 1 to 2
  // at 3740.
  const Step steps[] = {
      {0, item(0, 1), {}},                    // a loss recorded before the window opened
      {10, item(1, 1), {Kind::kFailed}},
      {20, item(2, 1), {}},                   // still failing: not again within the hour
      {3700, item(2, 1), {}},                 // an hour on, but no new failure
      {3710, item(3, 1), {Kind::kFailed}},
      {3720, item(0, 1), {Kind::kRecovered}},
      {3730, item(0, 1), {}},
      {3740, item(0, 2), {Kind::kLossKept}},
  };
  HealthNotices notices;
  for (const Step& step : steps) {
    std::vector<Kind> told;
    for (const HealthNotice& notice : notices.Update(step.items, At(step.at))) {
      told.push_back(notice.What);
      EXPECT_EQ(notice.Project, "web");
      if (notice.What == Kind::kFailed) {
        EXPECT_TRUE(notice.Text.contains(QStringLiteral("磁盘空间不足"))) << notice.Text.toStdString();
      }
      if (notice.What == Kind::kLossKept) {
        EXPECT_TRUE(notice.Text.contains(QStringLiteral("检测到大量文件被删除（1,204 个）")))
            << notice.Text.toStdString();
      }
    }
    // Compares the full list, so an extra notice fails the step just as a missing one does.
    EXPECT_EQ(told, step.told) << "at " << step.at;
  }
  // A project failing when the window opens is told of at once.
  HealthNotices opened;
  // A fresh object reports failures it finds on its first update, unlike the old loss in the first
  // step above, which stays silent.
  EXPECT_EQ(opened.Update(item(4), At(0)).size(), 1u);
}

}  // namespace
}  // namespace kestrova::gui
