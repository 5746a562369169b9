// The shell opens whatever it is given, programs included: only web addresses go to it.
#include "platform/open_url.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class OpenURLTest : public testing::IsolatedHomeTest {};

TEST_F(OpenURLTest, WhatIsNoWebAddressIsRefusedAndNotRun) {
  // A batch file that would leave a mark if the shell ran it.
  const std::string mark = PathIn("ran");
  const std::string script = WriteFile("mark.cmd", "echo x > \"" + mark + "\"\r\n");
  for (const std::string& target :
       std::vector<std::string>{script, "file:///" + script, "cmd.exe", "javascript:alert(1)", ""}) {
    const Status opened = OpenURL(target);
    ASSERT_FALSE(opened.has_value()) << target;
    EXPECT_EQ(opened.error().Message(),
              "open " + target + ": only http and https addresses are opened");
  }
  EXPECT_FALSE(Exists(mark));
}

}  // namespace
}  // namespace kestrova::platform
