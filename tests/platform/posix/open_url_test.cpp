/*
 * Checks how OpenURL hands an address to xdg-open, with a shell script in place of the real
 * program. FakeOpener puts the script first on PATH, OpenURL starts it, and WaitForOpened polls
 * for the file that holds its arguments, so FakeOpener has to run before OpenURL.
 */
#include "platform/open_url.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova::platform {
namespace {

class OpenURLTest : public testing::IsolatedHomeTest {
 protected:
  // An opener on PATH that records its arguments, one a line, once it has them all.
  void FakeOpener() {
    const std::string bin = PathIn("bin");
    WriteFile("bin/xdg-open",
              "#!/bin/sh\n"
              "out=\"$HOME/opened\"\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
              "mv \"$out.tmp\" \"$out\"\n");
    ASSERT_EQ(std::system(("chmod +x '" + PathIn("bin/xdg-open") + "'").c_str()), 0);
    path_.emplace("PATH", bin + ":/usr/bin:/bin");
  }
  std::string WaitForOpened() const {
    // Gives the opener 200 polls of 10 ms, about two seconds, since OpenURL may return before the
    // script has run.
    for (int i = 0; i < 200 && !Exists(PathIn("opened")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::ReadFileOrFail(PathIn("opened"));
  }

 private:
  std::optional<testing::ScopedEnv> path_;
};

TEST_F(OpenURLTest, TheURLReachesTheOpenerAsOneArgumentWithoutAShell) {
  FakeOpener();
  // A shell would split this at the blank and run the touch, which leaves the file checked for
  // below.
  const std::string url = "https://example.test/a b?x=1&y=$(touch \"$HOME/pwned\");`id` 'q'";
  ASSERT_TRUE(OpenURL(url).has_value());
  EXPECT_EQ(WaitForOpened(), url + "\n");
  EXPECT_FALSE(Exists(PathIn("pwned")));
}

TEST_F(OpenURLTest, AMissingOpenerIsAnError) {
  const testing::ScopedEnv path("PATH", PathIn("empty-bin"));
  auto opened = OpenURL("https://example.test");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().Message(), "start xdg-open: No such file or directory");
}

}  // namespace
}  // namespace kestrova::platform
