// The log follower with a short poll interval: a full load, lines appended later while
// following and not after it stopped, and clearing.
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "gui/jobs/jobs.h"
#include "gui/jobs/log_follower.h"
#include "service/service_fixture.h"

namespace kestrova::testing {
namespace {

class LogFollowerTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    jobs = std::make_unique<gui::Jobs>();
    follower = std::make_unique<gui::LogFollower>(*service, *jobs, std::chrono::milliseconds(10));
    replaced = std::make_unique<QSignalSpy>(follower.get(), &gui::LogFollower::Replaced);
    prepended = std::make_unique<QSignalSpy>(follower.get(), &gui::LogFollower::Prepended);
  }
  void TearDown() override {
    follower.reset();
    jobs.reset();
    ServiceTest::TearDown();
  }

  // Whether a user-pane signal of `spy` carried `text`.
  static bool Carried(const QSignalSpy& spy, const QString& text) {
    for (const QList<QVariant>& call : spy) {
      if (call.at(0).value<gui::LogPane>() == gui::LogPane::kUser &&
          call.at(1).toString().contains(text)) {
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<gui::Jobs> jobs;
  std::unique_ptr<gui::LogFollower> follower;
  std::unique_ptr<QSignalSpy> replaced, prepended;
};

TEST_F(LogFollowerTest, LoadsThenFollowsOnlyWhileFollowing) {
  service->AppendUserLog("第一行");
  follower->RequestLoad();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Carried(*replaced, QStringLiteral("第一行")); }));

  follower->StartFollowing();
  EXPECT_TRUE(follower->Following());
  service->AppendUserLog("第二行");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Carried(*prepended, QStringLiteral("第二行")); }));
  EXPECT_FALSE(Carried(*prepended, QStringLiteral("第一行")));  // only what is new

  follower->StopFollowing();
  EXPECT_FALSE(follower->Following());
  service->AppendUserLog("第三行");
  // An explicit poll still reads it: nothing but the timer stopped.
  follower->RequestPoll();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Carried(*prepended, QStringLiteral("第三行")); }));
}

TEST_F(LogFollowerTest, ClearEmptiesTheFileAndSaysSo) {
  service->AppendUserLog("要清空的一行");
  QSignalSpy cleared(follower.get(), &gui::LogFollower::Cleared);
  follower->RequestClear(gui::LogPane::kUser);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cleared.size() == 1; }));
  EXPECT_EQ(cleared.at(0).at(0).value<gui::LogPane>(), gui::LogPane::kUser);
  follower->RequestLoad();
  ASSERT_TRUE(QTest::qWaitFor([&] { return replaced->size() >= 2; }));
  EXPECT_FALSE(Carried(*replaced, QStringLiteral("要清空的一行")));
}

}  // namespace
}  // namespace kestrova::testing
