/*
 * Checks the text shown in a log pane, where the newest line stands on top and lines end in CR LF.
 * One function turns file text into that order, the other puts new text above what is shown and
 * drops old lines beyond the limit. Both take the placeholder as a parameter and return it when
 * there is nothing to show.
 */
#include "logging/log_tail.h"

#include <gtest/gtest.h>

namespace kestrova {

constexpr size_t kLimit = static_cast<size_t>(kLogTextLimit);
namespace {

constexpr std::string_view kPlaceholder = "暂无用户日志。";

TEST(LogPaneTextTest, NormaliseReversesLinesAndDropsEmptyOnes) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a\r\nb\n\nc\r", "c\r\nb\r\na"},
      {"only\n", "only"},
      {"\r\n\r\r\n\n", kPlaceholder},
      {"", kPlaceholder},
      {"1 第一行\n2 第二行\n", "2 第二行\r\n1 第一行"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeLogTextReverse(c.text, kPlaceholder), c.expected) << c.text;
  }
}

TEST(LogPaneTextTest, PrependPutsNewLinesOnTopAndTreatsThePlaceholderAsEmpty) {
  EXPECT_EQ(prependBoundedLogText(kPlaceholder, "new", kPlaceholder), "new");
  EXPECT_EQ(prependBoundedLogText("old", "  new \r\n", kPlaceholder), "new\r\nold");
  EXPECT_EQ(prependBoundedLogText("old", "   ", kPlaceholder), "old");
  EXPECT_EQ(prependBoundedLogText("", "", kPlaceholder), kPlaceholder);
}

TEST(LogPaneTextTest, PrependDropsTheOldestLinesAtALineBoundary) {
  const std::string line(1000, 'x');
  std::string current;
  for (int i = 0; i < 300; ++i) {  // about 300 KB of old lines
    if (!current.empty()) current += "\r\n";
    current += line;
  }
  const std::string result = prependBoundedLogText(current, "newest", kPlaceholder);
  EXPECT_LE(result.size(), kLimit);
  EXPECT_TRUE(result.starts_with("newest\r\n"));
  EXPECT_TRUE(result.ends_with(line));  // whole lines only
  // With less than one line and its break left over, no further old line would have fitted, so no
  // more was dropped than needed.
  EXPECT_GT(result.size(), kLimit - line.size() - 2);

  // A single line longer than the limit is cut at exactly the limit.
  const std::string huge(kLimit + 10, 'y');
  EXPECT_EQ(prependBoundedLogText("", huge, kPlaceholder).size(), kLimit);
}

}  // namespace
}  // namespace kestrova
