/*
 * Gives each test a temporary home: SetUp creates the folder, points the environment variables
 * into it and switches to a scratch user registry, and TearDown restores the registry and deletes
 * the folder. A derived fixture that overrides SetUp must call this one before it uses any path,
 * since PathIn and WriteFile build on home_.
 */
#include "support/isolated_home.h"

#include "platform/path.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "support/user_registry.h"

namespace kestrova::testing {

void IsolatedHomeTest::SetUp() {
  auto dir = platform::MakeTempDir("kestrova-test-");
  ASSERT_TRUE(dir.has_value()) << dir.error().Message();
  home_ = *dir;
  // The variables of both systems, naming the same folders, so that tests find the settings
  // and the state at the same places below the home folder on either.
  platform::SetEnv("HOME", home_);
  platform::SetEnv("XDG_CONFIG_HOME", path::Join(home_, ".config"));
  platform::SetEnv("XDG_STATE_HOME", path::Join(home_, ".local/state"));
  platform::SetEnv("XDG_RUNTIME_DIR", path::Join(home_, "run"));
  platform::SetEnv("USERPROFILE", home_);
  platform::SetEnv("APPDATA", path::Join(home_, ".config"));
  platform::SetEnv("LOCALAPPDATA", path::Join(home_, ".local/state"));
  // The XDG rules want the runtime folder open to its owner alone, hence 0700.
  ASSERT_TRUE(platform::MakeDirs(path::Join(home_, "run"), 0700).has_value());
  UseScratchUserRegistry();
}

void IsolatedHomeTest::TearDown() {
  RestoreUserRegistry();
  // GoogleTest runs TearDown even after a failed SetUp; home_ is then empty if no folder could be
  // made, and nothing is removed.
  if (!home_.empty()) (void)platform::RemoveAll(home_);
}

std::string IsolatedHomeTest::PathIn(std::string_view relative) const {
  return path::Join(home_, relative);
}

std::string IsolatedHomeTest::WriteFile(std::string_view relative, std::string_view content) const {
  const std::string target = PathIn(relative);
  EXPECT_TRUE(platform::MakeDirs(path::Dir(target)).has_value());
  // Truncates, so writing the same path again replaces the earlier content.
  auto file = platform::File::OpenTruncate(target, 0644);
  EXPECT_TRUE(file.has_value()) << file.error().Message();
  if (file) {
    EXPECT_TRUE(file->Write(content).has_value());
  }
  return target;
}

std::string ReadFileOrFail(const std::string& path) {
  auto data = platform::ReadFile(path);
  EXPECT_TRUE(data.has_value()) << (data ? "" : data.error().Message());
  // The failure does not end the test; the caller goes on with an empty string.
  return data ? *data : std::string();
}

}  // namespace kestrova::testing
