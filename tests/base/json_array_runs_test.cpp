/*
 * Checks that ArrayRunSplitter cuts the text of a JSON array into runs of whole elements, without
 * the outer brackets or the commas between runs. Text goes in through Feed, runs come out through
 * a callback, and Finish gives the array's length or an error. The way the input is cut into
 * pieces must not change the runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_array_runs.h"

namespace kestrova {
namespace {

// The whole text handed over at once.
Result<size_t> ForEachArrayRun(std::string_view text, size_t runBytes,
                               const json::ArrayRunSplitter::Run& run) {
  json::ArrayRunSplitter splitter(runBytes, run);
  // An error from Feed ends the split here, and Finish is not called.
  TRY(splitter.Feed(text));
  return splitter.Finish();
}

struct Split {
  std::vector<std::string> runs;
  size_t length = 0;
};

// The text handed over whole (pieceBytes 0) or in pieces of `pieceBytes`, as a decompressor
// hands it out.
Split SplitRuns(std::string_view text, size_t runBytes, size_t pieceBytes) {
  Split split;
  const auto collect = [&](std::string_view run) {
    split.runs.emplace_back(run);
    return Ok();
  };
  Result<size_t> length = 0;
  if (pieceBytes == 0) {
    length = ForEachArrayRun(text, runBytes, collect);
  } else {
    json::ArrayRunSplitter splitter(runBytes, collect);
    for (size_t at = 0; at < text.size(); at += pieceBytes) {
      EXPECT_TRUE(splitter.Feed(text.substr(at, pieceBytes)).has_value());
    }
    length = splitter.Finish();
  }
  EXPECT_TRUE(length.has_value()) << length.error().Message();
  // The fallback avoids reading a missing value after a failed split, so the test can still
  // compare the runs.
  split.length = length.value_or(0);
  return split;
}

TEST(JsonArrayRunsTest, RunsHoldWholeElementsWhateverTheirStringsContain) {
  struct Case {
    const char* name;
    std::string text;
    size_t runBytes;
    std::vector<std::string> runs;
  };
  // With 5 bytes asked, "10,20" is full at exactly 5, and "50" is left as a short last run.
  const Case cases[] = {
      {"empty", "[]", 1, {}},
      {"one run", R"([1,2,3])", 100, {"1,2,3"}},
      {"an element a run", R"([1,2,3])", 1, {"1", "2", "3"}},
      {"brackets and commas inside strings",
       R"([["a],[b",1],["c,d",2]])",
       1,
       {R"(["a],[b",1])", R"(["c,d",2])"}},
      {"escaped quotes and backslashes",
       R"([["q\"],[",1],["e\\",2]])",
       1,
       {R"(["q\"],[",1])", R"(["e\\",2])"}},
      {"nested containers", R"([{"k":[1,2]},[[3],4]])", 1, {R"({"k":[1,2]})", "[[3],4]"}},
      {"runs of about the size asked", R"([10,20,30,40,50])", 5, {"10,20", "30,40", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text after the closing bracket must not count: for "[1,2,3]" the length stays 7.
    const std::string text = c.text + R"(,"after":[9]})";
    // Single-byte pieces split an escape such as \" in two, so the splitter's state has to survive
    // between calls to Feed.
    for (size_t pieceBytes : {0, 1, 2, 5}) {
      SCOPED_TRACE(pieceBytes);
      const Split split = SplitRuns(text, c.runBytes, pieceBytes);
      EXPECT_EQ(split.runs, c.runs);
      EXPECT_EQ(split.length, c.text.size());
    }
  }
}

TEST(JsonArrayRunsTest, TextThatIsNoWholeArrayIsAnError) {
  // In the fourth text the closing bracket sits inside a string, so the array is still open at the
  // end.
  for (const char* text : {"", "{}", "[1,2", R"(["a]")", "[1}", R"([["x"])"}) {
    SCOPED_TRACE(text);
    auto length = ForEachArrayRun(text, 1, [](std::string_view) { return Ok(); });
    EXPECT_FALSE(length.has_value());
  }
}

TEST(JsonArrayRunsTest, AnErrorOfARunEndsTheSplit) {
  int calls = 0;
  auto length = ForEachArrayRun("[1,2,3]", 1, [&](std::string_view) -> Status {
    ++calls;
    return Fail("stop here");
  });
  ASSERT_FALSE(length.has_value());
  EXPECT_EQ(length.error().Message(), "stop here");
  // The array would give three runs, but the first error stops the calls.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kestrova
