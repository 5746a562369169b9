// One running instance per user, on every system.
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class SingleInstanceLockTest : public testing::IsolatedHomeTest {};

TEST_F(SingleInstanceLockTest, OneHolderAtATime) {
  auto first = AcquireSingleInstance();
  ASSERT_TRUE(first.has_value()) << first.error().Message();
  ASSERT_TRUE(first->acquired);
  auto second = AcquireSingleInstance();
  // A lock that is already held is a normal outcome, not an error: the call succeeds, acquired is
  // false and there is no lock object to close. This must hold within one process too.
  ASSERT_TRUE(second.has_value()) << second.error().Message();
  EXPECT_FALSE(second->acquired);
  EXPECT_FALSE(second->lock);
  ASSERT_TRUE(first->lock->Close().has_value());
  ASSERT_TRUE(first->lock->Close().has_value());  // a second close is harmless
  // Closing the first lock must free it while its object still exists.
  auto third = AcquireSingleInstance();
  ASSERT_TRUE(third.has_value()) << third.error().Message();
  EXPECT_TRUE(third->acquired);
}

}  // namespace
}  // namespace kestrova::platform
