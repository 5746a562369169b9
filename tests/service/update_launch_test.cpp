/*
 * Drives startUpdateProcess into three refusals, a program file that is gone, a plain http address
 * and a blank program path, and compares the exact message of each. The fixture puts a recorder in
 * place of the browser, so the page the user is sent to can be checked without opening anything.
 * How the updater's path is derived is tested apart, on plain strings.
 */
#include "service/update_launch.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "service/error_kinds.h"
#include "support/isolated_home.h"
#include "support/recorder.h"

namespace kestrova {
namespace {

// Slash and backslash both end a folder name: in C:\my.tools\app the dot belongs to the folder, so
// nothing is cut and _update is appended to the whole path.
TEST(UpdaterPath, DropsTheExtensionOfTheFileNameOnly) {
  EXPECT_EQ(updaterPath("/opt/tools/app.exe"), "/opt/tools/app_update");
  EXPECT_EQ(updaterPath("/opt/my.tools/app"), "/opt/my.tools/app_update");
  EXPECT_EQ(updaterPath("/usr/local/bin/kestrova"), "/usr/local/bin/kestrova_update");
  EXPECT_EQ(updaterPath("C:\\my.tools\\app"), "C:\\my.tools\\app_update");
}

class UpdateLaunchTest : public testing::IsolatedHomeTest {
 protected:
  UpdateLaunch Launch(std::string executable) {
    // The lambda holds this, so a launch must not outlive the fixture that owns opened_.
    return UpdateLaunch{.executable = std::move(executable),
                        .processId = 1,
                        .openURL = [this](const std::string& url) -> Status {
                          opened_.Add(url);
                          return Ok();
                        },
                        .downloadPage = "https://maker.example/download"};
  }
  testing::Recorder<std::string> opened_;
};

TEST_F(UpdateLaunchTest, AMissingProgramFileSendsTheUserToTheDownloadPage) {
  const std::string gone = PathIn("moved/kestrova");
  const Status started =
      startUpdateProcess({.Version = "1.0.4", .URL = "https://a.example/k"}, Launch(gone));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().Message(),
            "当前程序文件不存在，可能是从微信或其他临时目录直接运行，或软件运行后被移动/删除。"
            "请先将软件放到固定目录后重新打开，再执行检查更新。\n当前路径：" + gone);
  EXPECT_EQ(opened_.Items(), std::vector<std::string>{"https://maker.example/download"});
}

TEST_F(UpdateLaunchTest, APlainHttpDownloadFromAnotherHostIsRefusedBeforeAnythingStarts) {
  // The program has to exist here, or the error would be the one for a missing program file.
  const std::string program = WriteFile("app/kestrova", "program");
  const Status started =
      startUpdateProcess({.Version = "1.0.4", .URL = "http://a.example/k"}, Launch(program));
  ASSERT_FALSE(started.has_value());
  EXPECT_TRUE(started.error().Is(ErrUpdateHandOver));
  EXPECT_EQ(started.error().Message(),
            "hand over to the updater: refused insecure address http://a.example/k: only https is "
            "allowed");
  EXPECT_EQ(opened_.Items(), std::vector<std::string>{"https://maker.example/download"});
  EXPECT_FALSE(platform::Exists(PathIn("app/kestrova_update")));
}

TEST_F(UpdateLaunchTest, ABlankProgramPathIsAnError) {
  // Two spaces rather than an empty string: a path of nothing but blanks counts as no path.
  const Status started = startUpdateProcess({.Version = "1.0.4", .URL = "https://a.example/k"},
                                            Launch("  "));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().Message(), "未能获取当前程序路径");
}

}  // namespace
}  // namespace kestrova
