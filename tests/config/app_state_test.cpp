/*
 * Checks how the application's state, a watching flag and a health record per project, is saved to
 * and read from its JSON file. Most tests plant or save a file in an isolated home, load it, and
 * compare the state, the bytes or the error's opening words. A missing file counts as not
 * watching, whereas a damaged or unreadable one must be an error that names the failing step. The
 * last test also calls the encoder and decoder directly, without a file.
 */
#include "config/app_state.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/file_system_skips.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

class AppStateTest : public testing::IsolatedHomeTest {
 protected:
  // Tests that plant a file by hand repeat this relative path, so the two must change together.
  std::string StatePath() const { return PathIn(".local/state/Kestrova/state/app-state.json"); }
};

TEST_F(AppStateTest, MissingFileIsNotWatchingAndCreatesNothing) {
  auto loaded = LoadAppState();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_FALSE(loaded->state.Watching);
  EXPECT_EQ(loaded->path, StatePath());
  // The folder checked is two levels above the file, so creating any part of the path during a
  // load fails the test.
  EXPECT_FALSE(platform::Exists(PathIn(".local/state/Kestrova")));
}

TEST_F(AppStateTest, SaveWritesOnlyATrueFlagAndLoadReadsIt) {
  struct Case {
    bool watching;
    std::string text;
  };
  // True comes first, so the second save must also remove a key that the file already holds.
  const Case cases[] = {
      {true, "{\n  \"watching\": true\n}"},
      {false, "{}"},
  };
  for (const auto& c : cases) {
    auto saved = SaveAppState(AppState{c.watching});
    ASSERT_TRUE(saved.has_value()) << saved.error().Message();
    EXPECT_EQ(*saved, StatePath());
    EXPECT_EQ(ReadFileOrFail(StatePath()), c.text);
    auto loaded = LoadAppState();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
    EXPECT_EQ(loaded->state.Watching, c.watching);
  }
}

TEST_F(AppStateTest, SaveKeepsThePermissionBitsTheFileHas) {
  KESTROVA_SKIP_WITHOUT_PERMISSION_BITS();
  ASSERT_TRUE(SaveAppState(AppState{.Watching = true}).has_value());
  // The file must exist before its mode can be changed, hence the save above. The next save has
  // different content and must carry 0600 over.
  ASSERT_TRUE(platform::Chmod(StatePath(), 0600).has_value());
  ASSERT_TRUE(SaveAppState(AppState{.Watching = false}).has_value());
  auto info = platform::Stat(StatePath());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->mode, 0600u);
}

TEST_F(AppStateTest, ReadsHandWrittenFiles) {
  struct Case {
    std::string text;
    bool watching;
  };
  // Keys match in any letter case, the unknown "window" is ignored, and null, for the flag or the
  // whole document, leaves the flag false.
  const Case cases[] = {
      {"{}", false},
      {R"({"Watching": true, "window": {"x": 1}})", true},
      {R"({"watching": null})", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    WriteFile(".local/state/Kestrova/state/app-state.json", c.text);
    auto loaded = LoadAppState();
    ASSERT_TRUE(loaded.has_value()) << c.text << ": " << loaded.error().Message();
    EXPECT_EQ(loaded->state.Watching, c.watching) << c.text;
  }
}

TEST_F(AppStateTest, BadFilesAreErrors) {
  WriteFile(".local/state/Kestrova/state/app-state.json", R"({"watching": "yes"})");
  auto wrongType = LoadAppState();
  ASSERT_FALSE(wrongType.has_value());
  EXPECT_EQ(wrongType.error().Message(),
            R"(parse app state: cannot unmarshal string into field "watching" of type bool)");

  WriteFile(".local/state/Kestrova/state/app-state.json", "{");
  auto truncated = LoadAppState();
  ASSERT_FALSE(truncated.has_value());
  EXPECT_TRUE(truncated.error().Message().starts_with("parse app state: "));

  // The file has to go before a folder can take its name. Reading a folder fails before any
  // parsing, which is why the expected context changes from parse to read.
  ASSERT_TRUE(platform::Remove(StatePath()).has_value());
  ASSERT_TRUE(platform::MakeDirs(StatePath()).has_value());
  auto unreadable = LoadAppState();
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(unreadable.error().Message().starts_with("read app state: "))
      << unreadable.error().Message();
}

TEST_F(AppStateTest, SaveReportsAFolderThatCannotBeMade) {
  // A plain file one level above the state folder makes creating that folder impossible.
  WriteFile(".local/state/Kestrova", "a file where the folder belongs");
  auto saved = SaveAppState(AppState{true});
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().Message().starts_with("create state directory: "))
      << saved.error().Message();
}

TEST_F(AppStateTest, EachProjectsHealthIsKeptWholeBesideTheWatchingFlag) {
  AppState state{.Watching = true};
  // The values are picked to be easy to lose: the attempt has half a second (500000000 ns), the
  // error text holds quotes that need escaping, and Kept is a nested list.
  state.Projects["web"] = ProjectHealth{
      .LastSuccess = Timestamp::FromUnix(1797391140, 0),
      .LastAttempt = Timestamp::FromUnix(1797391200, 500000000),
      .LastReason = "fsnotify",
      .LastError = "create blobs: \"x\" denied",
      .LastErrorKind = "permission-denied",
      .ConsecutiveFailures = 3,
      .Kept = {{.KeptID = "20261216-031900.000", .LossID = "20261216-032000.000", .Lost = 1204}}};
  // A record with nothing but default values must still come back as an entry, or the comparison
  // of whole states below fails.
  state.Projects["fresh"] = ProjectHealth{};
  ASSERT_TRUE(SaveAppState(state).has_value());
  auto loaded = LoadAppState();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->state, state);
  // A file of an older version, with the flag alone, still reads.
  auto old = DecodeAppState("{\"watching\": false}");
  ASSERT_TRUE(old.has_value());
  EXPECT_TRUE(old->Projects.empty());
  // A failure count below zero, written by hand, reads as none, as it would be written back.
  auto negative = DecodeAppState(R"({"projects": {"web": {"consecutive_failures": -2}}})");
  ASSERT_TRUE(negative.has_value()) << negative.error().Message();
  EXPECT_EQ(negative->Projects.at("web").ConsecutiveFailures, 0);
  // Once the count is raised from -2 to 0, another round of encoding and decoding must change
  // nothing.
  EXPECT_EQ(DecodeAppState(EncodeAppState(*negative)).value(), *negative);
}

}  // namespace
}  // namespace kestrova
