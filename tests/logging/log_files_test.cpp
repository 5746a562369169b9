/*
 * Writes logs below the fixture's home folder and reads the files back to check line formats,
 * whole lines under many threads, the choice of the newest file, clearing and closing. New()
 * yields a backend log, a user log and one closer for both; the two Latest functions then find the
 * files by name in the logs folder. Tests that write close the logs before they read, so the text
 * is complete. Other tests place files by hand, which lets them fix the dates in the names. The
 * last test needs no files and checks how several closers are run as one.
 */
#include "logging/log_files.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "service/service.h"
#include "platform/path.h"
#include "config/config.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

// The folder is spelled out here and again in Touch and in some tests, so a change of the log
// location has to be made in all of them.
class LogFilesTest : public testing::IsolatedHomeTest {
 protected:
  std::string LogsFolder() const { return PathIn(".local/state/Kestrova/logs"); }
  void Touch(std::string_view name) const {
    WriteFile(std::string(".local/state/Kestrova/logs/") + std::string(name), "");
  }
};

TEST_F(LogFilesTest, NewOpensTodaysFilesAndWritesBothLineFormats) {
  auto logs = New();
  ASSERT_TRUE(logs.has_value()) << logs.error().Message();
  logs->backend->Print("snapshot project=demo reason=manual");
  // Text that already ends in a line feed must not gain a second one; the pattern below allows no
  // empty line.
  logs->backend->Print("ends with a line feed\n");
  logs->user->Print("快照完成");
  ASSERT_TRUE(logs->closer->Close().has_value());

  const auto backendPath = LatestBackendLogPath();
  const auto userPath = LatestUserLogPath();
  ASSERT_TRUE(backendPath && userPath);
  EXPECT_TRUE(std::regex_match(path::Base(*backendPath), std::regex(R"(backend-\d{8}\.log)")));
  // Dropping the 8 characters of "backend-" leaves the date and extension, so both files must
  // carry the same day.
  EXPECT_EQ(path::Base(*userPath), "user-" + path::Base(*backendPath).substr(8));

  // The raw string holds real line breaks, so its continuation lines must stay at the left margin.
  // regex_match has to cover the whole file, which also rules out extra lines.
  EXPECT_TRUE(std::regex_match(
      testing::ReadFileOrFail(*backendPath),
      std::regex(R"(kestrova \d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{6} snapshot project=demo reason=manual
kestrova \d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{6} ends with a line feed
)")));
  EXPECT_TRUE(std::regex_match(testing::ReadFileOrFail(*userPath),
                               std::regex("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d 快照完成\n")));
}

TEST_F(LogFilesTest, LinesOfManyThreadsNeverInterleave) {
  auto logs = New();
  ASSERT_TRUE(logs.has_value());
  const std::string payload(300, 'x');
  {
    // The inner block ends the life of the jthreads, which joins them before the logs are closed.
    // Each writer copies t because the loop goes on changing it.
    std::vector<std::jthread> writers;
    for (int t = 0; t < 8; ++t) {
      writers.emplace_back([&, t] {
        for (int i = 0; i < 400; ++i) logs->backend->Printf("thread={} line={} {}", t, i, payload);
      });
    }
  }
  ASSERT_TRUE(logs->closer->Close().has_value());
  const std::string text = testing::ReadFileOrFail(*LatestBackendLogPath());
  // The 26 characters are date, blank, time, point and microseconds: 10 + 1 + 8 + 1 + 6.
  const std::regex line(R"(kestrova [0-9/: .]{26} thread=\d line=\d+ x{300})");
  size_t count = 0;
  for (size_t start = 0; start < text.size(); ++count) {
    const size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    ASSERT_TRUE(std::regex_match(text.substr(start, end - start), line)) << count;
    start = end + 1;
  }
  EXPECT_EQ(count, 8u * 400u);
}

TEST_F(LogFilesTest, NewestFilePerKind) {
  // The cases fix the naming rules. A bare date counts as a backend log, but a prefixed file wins
  // even over a later bare date. The prefix may be in capitals, the extension may not. Seven
  // digits, or a letter in the eighth place, make no date.
  const struct {
    std::vector<std::string> files;
    std::string backend;  // expected newest name, or "" for "no log files found"
    std::string user;
  } cases[] = {
      {{"user-20240101.log", "user-20240315.log"}, "", "user-20240315.log"},
      {{"20240105.log"}, "20240105.log", ""},
      {{"backend-20240101.log", "20991231.log"}, "backend-20240101.log", ""},
      {{"BACKEND-20240101.log", "backend-20240102.LOG"}, "BACKEND-20240101.log", ""},
      {{"2024010.log", "2024010a.log", "notes.txt"}, "", ""},
  };
  for (const auto& c : cases) {
    // The folder is made afresh so that files of the previous case cannot be found.
    ASSERT_TRUE(platform::RemoveAll(LogsFolder()).has_value());
    ASSERT_TRUE(platform::MakeDirs(LogsFolder()).has_value());
    for (const auto& f : c.files) Touch(f);
    const auto backend = LatestBackendLogPath();
    const auto user = LatestUserLogPath();
    if (c.backend.empty()) {
      ASSERT_FALSE(backend);
      EXPECT_EQ(backend.error().Message(), "no log files found");
    } else {
      ASSERT_TRUE(backend);
      EXPECT_EQ(*backend, path::Join(LogsFolder(), c.backend));
    }
    if (c.user.empty()) {
      ASSERT_FALSE(user);
      EXPECT_EQ(user.error().Message(), "no log files found");
    } else {
      ASSERT_TRUE(user);
      EXPECT_EQ(*user, path::Join(LogsFolder(), c.user));
    }
  }
}

TEST_F(LogFilesTest, FoldersNamedLikeLogsAreIgnored) {
  ASSERT_TRUE(platform::MakeDirs(path::Join(LogsFolder(), "user-x.log")).has_value());
  EXPECT_FALSE(LatestUserLogPath());
}

TEST_F(LogFilesTest, ClearingEmptiesTheNewestFileAndMissingFolderIsNoError) {
  Service service;
  // A missing folder gives a not-exist error, unlike a folder without logs. Clearing takes it as
  // nothing to do and must not create the folder.
  EXPECT_FALSE(LatestUserLogPath());
  EXPECT_TRUE(LatestUserLogPath().error().IsNotExist());
  EXPECT_TRUE(service.ClearUserLog().has_value());
  EXPECT_FALSE(platform::Exists(LogsFolder()));

  WriteFile(".local/state/Kestrova/logs/user-20240101.log", "old line\n");
  WriteFile(".local/state/Kestrova/logs/backend-20240101.log", "old line\n");
  EXPECT_TRUE(service.ClearUserLog().has_value());
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(LogsFolder(), "user-20240101.log")), "");
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(LogsFolder(), "backend-20240101.log")), "old line\n");
}

TEST_F(LogFilesTest, UserLogTakesTrimmedTextAndSkipsBlankText) {
  auto service = Service::NewService();
  ASSERT_TRUE(service.has_value());
  (*service)->AppendUserLog("   \t ");
  (*service)->AppendUserLog("\n 已开始监控 \r\n");
  ASSERT_TRUE((*service)->Close().has_value());
  EXPECT_TRUE((*service)->Close().has_value());
  // The match covers the whole file, so the blank text must have left no line at all. The 19
  // characters are a date, a blank and a time without microseconds.
  EXPECT_TRUE(std::regex_match(testing::ReadFileOrFail(*LatestUserLogPath()),
                               std::regex("[0-9/: ]{19} 已开始监控\n")));
}

TEST_F(LogFilesTest, UnusableLogFolderFailsWithItsContext) {
  // A plain file stands where a parent folder is needed, so the log folder cannot be created.
  WriteFile(".local/state/Kestrova", "a file, not a folder");
  auto logs = New();
  ASSERT_FALSE(logs);
  EXPECT_TRUE(logs.error().Message().starts_with("create log dir: ")) << logs.error().Message();
}

TEST(MultiCloserTest, GoesOnAfterFailuresAndJoinsTheirMessages) {
  int calls = 0;
  // The count shows that a failure does not stop the later closers; the messages are joined in
  // call order with "; ".
  multiCloser closer({[&]() -> Status { ++calls; return Fail("close a: bad"); },
                      [&]() -> Status { ++calls; return Ok(); },
                      [&]() -> Status { ++calls; return Fail("close b: worse"); }});
  const Status status = closer.Close();
  EXPECT_EQ(calls, 3);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Message(), "close a: bad; close b: worse");
  EXPECT_TRUE(multiCloser({}).Close().has_value());
}

}  // namespace
}  // namespace kestrova
