// The user's folders on Windows: the profile, roaming and local application data; their
// variables move them, and the shell's known folders stand in when the variables do not.
#include "platform/user_dirs.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/file.h"
#include "support/scoped_env.h"

namespace kestrova::platform {
namespace {

TEST(UserDirsTest, TheVariablesNameTheFoldersWhenAbsolute) {
  const struct {
    const char* variable;
    std::function<Result<std::string>()> folder;
  } cases[] = {
      {"USERPROFILE", HomeDir},
      {"APPDATA", UserConfigDir},
      {"LOCALAPPDATA", UserStateDir},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    {
      const testing::ScopedEnv set(c.variable, "D:\\Users\\测试\\Folder");
      EXPECT_EQ(c.folder().value(), "D:\\Users\\测试\\Folder");
    }
    for (const std::optional<std::string>& unusable :
         {std::optional<std::string>(), std::optional<std::string>("relative\\folder")}) {
      const testing::ScopedEnv unset(c.variable, unusable);
      auto known = c.folder();
      ASSERT_TRUE(known.has_value()) << known.error().Message();
      EXPECT_NE(*known, "relative\\folder");
      EXPECT_TRUE(Stat(*known).value().IsDir()) << *known;
    }
  }
}

}  // namespace
}  // namespace kestrova::platform
