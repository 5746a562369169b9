/*
 * Checks reading the end of a log file and turning its text into what a reader sees. readLogTail
 * returns the newest bytes from a line boundary, and readLogChunk returns what follows a given
 * offset. The text functions then reverse the lines and prepend new ones within a size limit. Most
 * cases are tables whose names become the test names, so these must be unique and made of letters
 * and digits.
 */
#include "logging/log_tail.h"

#include <gtest/gtest.h>

#include <string>

#include "support/isolated_home.h"

namespace kestrova {
namespace {

struct TailCase {
  const char* name;
  std::string content;
  int64_t limit;
  std::string text;
};

// IsolatedHomeTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring that base a second time.
class LogTailTest : public testing::IsolatedHomeTest,
                    public ::testing::WithParamInterface<TailCase> {};

TEST_P(LogTailTest, ReadsTheNewestBytesFromALineBoundary) {
  const TailCase& c = GetParam();
  const std::string file = WriteFile("logs/user-20250101.log", c.content);
  auto tail = readLogTail(file, c.limit);
  ASSERT_TRUE(tail) << tail.error().Message();
  EXPECT_EQ(tail->text, c.text);
  // The size is that of the whole file, not of the returned text: 24 against 13 bytes in the
  // PartialFirstLineDropped case.
  EXPECT_EQ(tail->size, static_cast<int64_t>(c.content.size()));
}

// When the limit cuts the file, the text up to the first line feed is dropped, even if the cut
// falls on a line start: 15 bytes with limit 10 start at "bbbb", yet only "cccc" remains. If that
// would leave nothing, or there is no line feed, the bytes are kept as read.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogTailTest,
    ::testing::Values(
        TailCase{"WholeFileWhenSmallerThanTheLimit", "one\ntwo\n", 100, "one\ntwo\n"},
        TailCase{"NoLimitReadsAll", "one\ntwo\n", 0, "one\ntwo\n"},
        TailCase{"LimitEqualToSizeReadsAll", "one\ntwo\n", 8, "one\ntwo\n"},
        TailCase{"PartialFirstLineDropped", "first line\nsecond\nthird\n", 15, "second\nthird\n"},
        TailCase{"StartOnALineStillDropsIt", "aaaa\nbbbb\ncccc\n", 10, "cccc\n"},
        TailCase{"OnlyTheLastLineFeedIsKept", "abcdef\n", 1, "\n"},
        TailCase{"NoLineFeedKeepsThePartialText", "abcdefgh", 3, "fgh"},
        TailCase{"EmptyFile", "", 10, ""}),
    [](const auto& info) { return info.param.name; });

class LogChunkTest : public testing::IsolatedHomeTest {};

TEST_F(LogChunkTest, ReadsFromTheOffsetToTheEnd) {
  const std::string file = WriteFile("logs/user.log", "0123456789");
  auto chunk = readLogChunk(file, 7);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(*chunk, "789");
  // An offset equal to the file size is a success with empty text, not an error.
  auto atEnd = readLogChunk(file, 10);
  ASSERT_TRUE(atEnd);
  EXPECT_EQ(*atEnd, "");
}

TEST_F(LogChunkTest, MissingFilesFail) {
  EXPECT_FALSE(readLogTail(PathIn("logs/none.log"), 10));
  auto chunk = readLogChunk(PathIn("logs/none.log"), 0);
  ASSERT_FALSE(chunk);
  EXPECT_TRUE(chunk.error().IsNotExist());
}

struct ReverseCase {
  const char* name;
  std::string text;
  std::string shown;
};

class NormalizeLogTextReverseTest : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(NormalizeLogTextReverseTest, NewestLineFirstWithoutBlankLines) {
  EXPECT_EQ(normalizeLogTextReverse(GetParam().text, "(none)"), GetParam().shown);
}

// Lines are split at line feeds and lose only the carriage returns at their end. One inside a line
// stays, and a line of blanks is still a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeLogTextReverseTest,
    ::testing::Values(ReverseCase{"MixedBreaks", "a\r\nb\n\nc\r", "c\r\nb\r\na"},
                      ReverseCase{"OneLine", "only\n", "only"},
                      ReverseCase{"CarriageReturnsOnly", "\r\r\n\r\n\n", "(none)"},
                      ReverseCase{"Empty", "", "(none)"},
                      ReverseCase{"InnerCarriageReturnKept", "a\rb\nc", "c\r\na\rb"},
                      ReverseCase{"BlanksAreText", "  \nx", "x\r\n  "}),
    [](const auto& info) { return info.param.name; });

struct PrependCase {
  const char* name;
  std::string current;
  std::string added;
  std::string shown;
};

class PrependBoundedLogTextTest : public ::testing::TestWithParam<PrependCase> {};

TEST_P(PrependBoundedLogTextTest, PutsTheNewLinesOnTop) {
  const PrependCase& c = GetParam();
  EXPECT_EQ(prependBoundedLogText(c.current, c.added, "(none)"), c.shown);
}

// New text loses blanks and breaks at both ends, and the shown text its outer breaks. Text that is
// blank after that changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrependBoundedLogTextTest,
    ::testing::Values(PrependCase{"OnTop", "old", "new", "new\r\nold"},
                      PrependCase{"IntoPlaceholder", "(none)", "new", "new"},
                      PrependCase{"IntoEmpty", "", " new\r\n", "new"},
                      PrependCase{"NothingAdded", "old", "  ", "old"},
                      PrependCase{"NothingAtAll", "(none)", "", "(none)"},
                      PrependCase{"TrimsBoth", "\r\nold\r\n", "\tnew ", "new\r\nold"}),
    [](const auto& info) { return info.param.name; });

// "newest" has 6 bytes and each old line kept adds a break and 1000 more, so the size less 6 must
// divide by 1002.
TEST(PrependBoundedLogTextLimit, DropsTheOldestLinesAtALineBoundary) {
  const std::string line(1000, 'x');
  std::string current;
  for (int i = 0; i < 300; ++i) current += (i ? "\r\n" : "") + line;
  const std::string shown = prependBoundedLogText(current, "newest", "(none)");
  EXPECT_LE(shown.size(), static_cast<size_t>(kLogTextLimit));
  EXPECT_EQ(shown.substr(0, 8), "newest\r\n");
  // Whole lines only: every line after the first is complete.
  EXPECT_EQ((shown.size() - 6) % (line.size() + 2), 0u);
  EXPECT_NE(shown.substr(shown.size() - 2), "\r\n");
}

TEST(PrependBoundedLogTextLimit, ALineLongerThanTheLimitIsCutAtTheLimit) {
  // There is no line break to cut at, so the limit itself decides.
  const std::string huge(kLogTextLimit + 500, 'y');
  const std::string shown = prependBoundedLogText("", huge, "(none)");
  EXPECT_EQ(shown.size(), static_cast<size_t>(kLogTextLimit));
}

}  // namespace
}  // namespace kestrova
