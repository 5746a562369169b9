// Errors of the change notifier that name the kernel limit behind them and how to raise it.

#include "platform/posix/inotify_limits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace kestrova::platform {
namespace {

TEST(InotifyLimitsTest, WatchLimitErrorNamesTheLimitAndHowToRaiseIt) {
  const Error error = AddWatchError(ENOSPC, "/src/app/deep");
  const std::string& message = error.Message();
  for (const std::string_view part :
       {"watch /src/app/deep:", "/proc/sys/fs/inotify/max_user_watches",
        "sysctl fs.inotify.max_user_watches="}) {
    EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
  }
  const Error other = AddWatchError(EACCES, "/src/app");
  EXPECT_EQ(other.Code(), std::errc::permission_denied);
  EXPECT_EQ(other.Message().find("max_user_watches"), std::string::npos);

  const Error instances = CreateNotifierError(EMFILE);
  EXPECT_NE(instances.Message().find("sysctl fs.inotify.max_user_instances="), std::string::npos)
      << instances.Message();
}

}  // namespace
}  // namespace kestrova::platform
