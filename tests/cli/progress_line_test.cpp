// The progress line's text, and when it is drawn, redrawn and erased, on a clock the test
// moves.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "cli/progress_line.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kMB = 1024 * 1024;

TEST(FormatProgressTest, CountsBytesAndRate) {
  const struct {
    Progress progress;
    std::chrono::duration<double> phaseTime;
    std::string line;
  } cases[] = {
      {{ProgressPhase::kScan, {}}, 2s, "scan"},
      {{ProgressPhase::kStore, {}, 12, 5000}, 2s, "store: 12/5000 files"},
      {{ProgressPhase::kRemoveOrphans, {}, 7}, 2s, "remove orphan blobs: 7 files"},
      {{ProgressPhase::kRemoveOrphans, {}, 1}, 2s, "remove orphan blobs: 1 file"},
      {{ProgressPhase::kRestore, {}, 0, 1}, 2s, "restore: 0/1 file"},
      {{ProgressPhase::kStore, {}, 40, 100, 48 * kMB + kMB / 5}, 4s, "store: 40/100 files, 48.2 MB, 12.0 MB/s"},
      {{ProgressPhase::kRestore, {}, 3, 10, 1536, 3 * kMB}, 1s,
       "restore: 3/10 files, 1.5 KB/3.0 MB, 1.5 KB/s"},
      // Over a few milliseconds a rate would be wild: left out.
      {{ProgressPhase::kStore, {}, 1, 100, 8 * kMB}, 10ms, "store: 1/100 files, 8.0 MB"},
      {{ProgressPhase::kMove, {}, 0, 0, 0, 0}, 1s, "move"},
      {{ProgressPhase::kWaiting, "web"}, 1s, "waiting for web"},
      {{ProgressPhase::kWaiting, "a\x1b[2Jb"}, 1s, "waiting for a\\x1b[2Jb"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgress(c.progress, c.phaseTime), c.line);
}

TEST(FormatProgressTest, NeverWiderThanAnEightyColumnTerminalLess1) {
  constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
  const std::string widest =
      FormatProgress({ProgressPhase::kRemoveOrphans, {}, most, most, most, most}, 1ms + 1s);
  EXPECT_EQ(widest.size(), kProgressLineWidth);
  // Cut between characters, never inside one.
  const auto waitingFor = [](std::string subject) {
    return Progress{.phase = ProgressPhase::kWaiting, .subject = std::move(subject)};
  };
  const std::string prefix = "waiting for ";
  EXPECT_EQ(FormatProgress(waitingFor(std::string(66, 'x') + "é"), 1s),
            prefix + std::string(66, 'x'));
  EXPECT_EQ(FormatProgress(waitingFor(std::string(65, 'x') + "éé"), 1s),
            prefix + std::string(65, 'x') + "é");
}

class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine Line() {
    return ProgressLine([this](std::string_view text) { written.emplace_back(text); },
                        ProgressTiming{.delay = 500ms, .interval = 100ms, .now = [this] {
                                         return ProgressTiming::Clock::time_point() + now;
                                       }});
  }

  std::chrono::steady_clock::duration now = 10s;
  std::vector<std::string> written;
};

TEST_F(ProgressLineTest, SilentForShortWorkThenRedrawnAtMostTenTimesASecond) {
  ProgressLine line = Line();
  now += 100ms;
  line.Show({ProgressPhase::kScan, {}});
  now += 399ms;
  line.Show({ProgressPhase::kStore, {}, 1, 10});
  EXPECT_TRUE(written.empty());
  line.Clear();  // a short command leaves the terminal as it found it
  EXPECT_TRUE(written.empty());

  now += 1ms;  // half a second since the start
  line.Show({ProgressPhase::kStore, {}, 2, 10});
  now += 99ms;
  line.Show({ProgressPhase::kStore, {}, 3, 10});
  now += 1ms;
  line.Show({ProgressPhase::kStore, {}, 4, 10});
  EXPECT_EQ(written, (std::vector<std::string>{"\rstore: 2/10 files\x1b[K",
                                               "\rstore: 4/10 files\x1b[K"}));
  line.Clear();
  line.Clear();
  EXPECT_EQ(written.back(), "\r\x1b[K");
  EXPECT_EQ(written.size(), 3u);
}

// Work that reports nothing for a while (a long scan) still shows what it is doing.
TEST_F(ProgressLineTest, ARefreshDrawsAReportThatCameTooEarlyOrTooSoon) {
  ProgressLine line = Line();
  line.Show({ProgressPhase::kScan, {}});
  now += 499ms;
  line.Refresh();
  EXPECT_TRUE(written.empty());
  now += 1ms;
  line.Refresh();
  EXPECT_EQ(written, std::vector<std::string>{"\rscan\x1b[K"});
  now += 10ms;
  line.Show({ProgressPhase::kStore, {}, 0, 10});  // too soon after the scan's draw
  line.Refresh();
  EXPECT_EQ(written.size(), 1u);
  now += 90ms;
  line.Refresh();
  line.Refresh();  // nothing new: nothing drawn
  EXPECT_EQ(written, (std::vector<std::string>{"\rscan\x1b[K", "\rstore: 0/10 files\x1b[K"}));
}

TEST_F(ProgressLineTest, TheRateCountsFromTheStartOfItsPhase) {
  ProgressLine line = Line();
  line.Show({ProgressPhase::kScan, {}});
  now += 2s;
  line.Show({ProgressPhase::kStore, {}, 0, 10});  // the scan's two seconds are not the store's
  now += 2s;
  line.Show({ProgressPhase::kStore, {}, 5, 10, 10 * kMB});
  EXPECT_EQ(written.back(), "\rstore: 5/10 files, 10.0 MB, 5.0 MB/s\x1b[K");
  // The next project's store: its counts start again under the same name.
  now += 1s;
  line.Show({ProgressPhase::kStore, {}, 0, 4});
  now += 1s;
  line.Show({ProgressPhase::kStore, {}, 1, 4, kMB});
  EXPECT_EQ(written.back(), "\rstore: 1/4 files, 1.0 MB, 1.0 MB/s\x1b[K");
}

}  // namespace
}  // namespace kestrova
