// Following one log file: full loads, appended bytes only, a new or shrunk file, no file.
#include "service/log_pane_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "logging/log_tail.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

class LogPaneSourceTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    path = PathIn("logs/user-20250101.log");
  }
  LogPaneSource Source() {
    return LogPaneSource([this]() -> Result<std::string> {
      if (!platform::Exists(path)) return Fail("no log file");
      return path;
    }, LogPaneTexts{"暂无用户日志。", "读取用户日志失败："});
  }
  void Append(std::string_view text) {
    auto file = platform::File::OpenAppend(path, 0644);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->Write(text).has_value());
  }
  std::string path;
};

using Kind = LogPaneUpdate::Kind;

TEST_F(LogPaneSourceTest, NoFileShowsThePlaceholderAndKeepsShowingIt) {
  LogPaneSource source = Source();
  const LogPaneUpdate loaded = source.Load();
  EXPECT_EQ(loaded.kind, Kind::kReplace);
  EXPECT_EQ(loaded.text, "暂无用户日志。");
  EXPECT_EQ(source.Poll().text, "暂无用户日志。");
}

TEST_F(LogPaneSourceTest, PollReadsOnlyWhatWasAppended) {
  WriteFile("logs/user-20250101.log", "one\ntwo\n");
  LogPaneSource source = Source();
  EXPECT_EQ(source.Load().text, "two\r\none");
  EXPECT_EQ(source.Poll().kind, Kind::kNone);  // unchanged

  Append("three\n\nfour\n");
  const LogPaneUpdate grown = source.Poll();
  EXPECT_EQ(grown.kind, Kind::kPrepend);
  EXPECT_EQ(grown.text, "four\r\nthree");
  EXPECT_EQ(source.Poll().kind, Kind::kNone);
}

TEST_F(LogPaneSourceTest, LargeFilesAreReadFromTheirEndOnly) {
  const std::string line(99, 'a');
  std::string big;
  for (int i = 0; big.size() <= static_cast<size_t>(kLogTextLimit) + 1000; ++i) big += std::to_string(i) + line + "\n";
  WriteFile("logs/user-20250101.log", big);
  LogPaneSource source = Source();
  const std::string shown = source.Load().text;
  // At most the limit's bytes of the file; the pane joins its lines with CR LF.
  EXPECT_LE(shown.size() - static_cast<size_t>(std::count(shown.begin(), shown.end(), '\r')),
            static_cast<size_t>(kLogTextLimit));
  const std::string lastLine = big.substr(big.rfind('\n', big.size() - 2) + 1);
  EXPECT_TRUE(shown.starts_with(lastLine.substr(0, lastLine.size() - 1)));
  // The partial first line of the read is dropped: every line shown is whole.
  const std::string oldest = shown.substr(shown.rfind("\r\n") + 2);
  EXPECT_EQ(oldest.size(), std::to_string(std::stoi(oldest)).size() + line.size());

  // Growth beyond the limit is not read piecewise: the pane is loaded afresh from the end.
  Append(big);
  EXPECT_EQ(source.Poll().kind, Kind::kReplace);
}

TEST_F(LogPaneSourceTest, EmptiedFileAndClearShowThePlaceholder) {
  WriteFile("logs/user-20250101.log", "one\n");
  LogPaneSource source = Source();
  (void)source.Load();
  WriteFile("logs/user-20250101.log", "");  // emptied by another process
  const LogPaneUpdate emptied = source.Poll();
  EXPECT_EQ(emptied.kind, Kind::kReplace);
  EXPECT_EQ(emptied.text, "暂无用户日志。");

  Append("again\n");
  ASSERT_TRUE(source.Clear().has_value());
  EXPECT_EQ(testing::ReadFileOrFail(path), "");
  EXPECT_EQ(source.Poll().text, "暂无用户日志。");
}

// A line shown ahead of the file leaves the pane when the file's lines come, so they keep the
// file's order and show it once.
TEST(LogPaneSourceWithoutShownTest, DropsEachShownLineOnceFromThePane) {
  std::vector<std::string> shown = {"08:00:02 own", "08:00:03 own later"};
  const std::string current = "08:00:03 own later\r\n08:00:02 own\r\n08:00:00 old";
  // The file has another line between the two the window wrote.
  const std::string added = "08:00:03 own later\r\n08:00:02 watch\r\n08:00:02 own";
  const std::string kept = LogPaneSource::WithoutShown(current, added, shown);
  EXPECT_EQ(kept, "08:00:00 old");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(LogPaneSource::Prepend(kept, added, "none"), added + "\r\n08:00:00 old");
  // Lines not shown ahead leave the pane as it is.
  std::vector<std::string> none;
  EXPECT_EQ(LogPaneSource::WithoutShown(current, added, none), current);
}

}  // namespace
}  // namespace kestrova
