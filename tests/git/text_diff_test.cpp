// Line differences in unified form, as the git library computes them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "git/text_diff.h"

namespace kestrova {
namespace {

// A failed diff is recorded as a test failure and yields an empty list, so the caller does not
// dereference a missing result. Callers assert the number of hunks before indexing for the same
// reason.
std::vector<DiffHunk> Diff(std::string_view before, std::string_view after) {
  auto hunks = git::DiffTexts(before, after);
  EXPECT_TRUE(hunks.has_value()) << hunks.error().Message();
  return hunks ? *hunks : std::vector<DiffHunk>{};
}

TEST(TextDiffTest, EqualTextsHaveNoHunks) {
  EXPECT_TRUE(Diff("a\nb\n", "a\nb\n").empty());
  EXPECT_TRUE(Diff("", "").empty());
}

TEST(TextDiffTest, HunksCarryThreeLinesOfContextAndLineNumbers) {
  std::string before;
  for (int i = 1; i <= 20; ++i) before += fmt::format("line {}\n", i);
  std::string after = before;
  after.replace(after.find("line 10\n"), 8, "line ten\n");
  const std::vector<DiffHunk> hunks = Diff(before, after);
  ASSERT_EQ(hunks.size(), 1u);
  EXPECT_EQ(hunks[0].OldStart, 7);
  EXPECT_EQ(hunks[0].OldLines, 7);
  EXPECT_EQ(hunks[0].NewStart, 7);
  EXPECT_EQ(hunks[0].NewLines, 7);
  ASSERT_EQ(hunks[0].Lines.size(), 8u);
  EXPECT_EQ(hunks[0].Lines[0], (DiffLine{' ', 7, 7, "line 7", false}));
  EXPECT_EQ(hunks[0].Lines[3], (DiffLine{'-', 10, -1, "line 10", false}));
  EXPECT_EQ(hunks[0].Lines[4], (DiffLine{'+', -1, 10, "line ten", false}));
  EXPECT_EQ(hunks[0].Lines[7], (DiffLine{' ', 13, 13, "line 13", false}));
}

TEST(TextDiffTest, FarApartChangesAreSeparateHunks) {
  std::string before;
  for (int i = 1; i <= 40; ++i) before += fmt::format("{}\n", i);
  std::string after = before;
  after.replace(0, 2, "one\n");
  after += "41\n";
  const std::vector<DiffHunk> hunks = Diff(before, after);
  ASSERT_EQ(hunks.size(), 2u);
  EXPECT_EQ(hunks[0].OldStart, 1);
  EXPECT_EQ(hunks[1].Lines.back(), (DiffLine{'+', -1, 41, "41", false}));
}

// The text of the last line is the same on both sides, yet it counts as removed and added because
// the line feed differs. The last field is true just on the side that lacks it.
TEST(TextDiffTest, AMissingLastLineFeedIsMarkedOnItsLine) {
  const std::vector<DiffHunk> hunks = Diff("a\nb", "a\nb\n");
  ASSERT_EQ(hunks.size(), 1u);
  const std::vector<DiffLine> lines = {
      {' ', 1, 1, "a", false}, {'-', 2, -1, "b", true}, {'+', -1, 2, "b", false}};
  EXPECT_EQ(hunks[0].Lines, lines);
}

TEST(TextDiffTest, AnAddedTextIsOneHunkFromNothing) {
  const std::vector<DiffHunk> hunks = Diff("", "x\ny\n");
  ASSERT_EQ(hunks.size(), 1u);
  EXPECT_EQ(hunks[0].OldStart, 0);
  EXPECT_EQ(hunks[0].OldLines, 0);
  EXPECT_EQ(hunks[0].NewLines, 2);
}

}  // namespace
}  // namespace kestrova
