/*
 * Checks that errors keep three things apart while they are wrapped and joined: the message text,
 * the identity that Is compares, and the system code behind Code and IsNotExist. Small helpers
 * raise a sentinel or a plain failure and pass it up through the TRY macros, so the tests see what
 * a caller would get.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

const Error kSentinel = Error::Sentinel("no changes detected");

Status FailsWithSentinel() { return Fail(kSentinel); }

Status PropagatesWrapped() {
  // A failure returns from here with the prefix added, so Ok is reached only on success.
  TRY_WRAP("snapshot", FailsWithSentinel());
  return Ok();
}

Result<int> Answer(bool ok) {
  if (!ok) return Fail("no answer");
  return 42;
}

Result<int> Doubled(bool ok) {
  TRY_ASSIGN(const int value, Answer(ok));
  return value * 2;
}

TEST(ErrorTest, WrapKeepsCauseReachableAndMessageChained) {
  const Status status = PropagatesWrapped();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Message(), "snapshot: no changes detected");
  // The outer error is the wrap, so Is has to follow the causes inward to find the sentinel.
  EXPECT_TRUE(status.error().Is(kSentinel));
  ASSERT_NE(status.error().Cause(), nullptr);
  EXPECT_EQ(status.error().Cause()->Message(), "no changes detected");
}

TEST(ErrorTest, IdentityIsNotText) {
  const Error lookalike("no changes detected");
  EXPECT_FALSE(lookalike.Is(kSentinel));
  EXPECT_FALSE(Error::Wrap("x", lookalike).Is(kSentinel));
  EXPECT_FALSE(kSentinel.Is(lookalike));
}

TEST(ErrorTest, OsErrorsAreRecognisedThroughTheChain) {
  const Error missing = Error::FromCode(std::make_error_code(std::errc::no_such_file_or_directory),
                                        "open /x");
  const Error notDir = Error::FromCode(std::make_error_code(std::errc::not_a_directory), "open");
  const Error denied = Error::FromCode(std::make_error_code(std::errc::permission_denied), "open");
  EXPECT_TRUE(Error::Wrap("read config", missing).IsNotExist());
  // A path that runs through a plain file cannot exist, so this code counts like a missing file.
  EXPECT_TRUE(notDir.IsNotExist());
  EXPECT_FALSE(denied.IsNotExist());
  EXPECT_EQ(Error::Wrap("a", Error::Wrap("b", denied)).Code(), std::errc::permission_denied);
  EXPECT_TRUE(missing.Message().starts_with("open /x: "));
}

TEST(ErrorTest, JoinedErrorsJoinMessagesAndStayReachable) {
  const Error denied =
      Error::FromCode(std::make_error_code(std::errc::permission_denied), "open /a");
  const Error missing =
      Error::FromCode(std::make_error_code(std::errc::no_such_file_or_directory), "open /b");
  const Error joined = Error::Wrap(
      "all failed", Error::Join({Error::Wrap("project a", denied),
                                 Error::Wrap("project b", Error::Wrap("scan", kSentinel)),
                                 Error::Wrap("project c", missing)}));
  // The outer prefix stands once, before the first line; each joined error then starts a line of
  // its own.
  EXPECT_EQ(joined.Message(),
            "all failed: project a: open /a: Permission denied\n"
            "project b: scan: no changes detected\n"
            "project c: open /b: No such file or directory");
  EXPECT_TRUE(joined.Is(kSentinel));
  EXPECT_EQ(joined.Code(), std::errc::permission_denied);  // the first one with a code
  // Project c's missing file does not count, as the permission error comes first. In the next
  // check the plain error has no code, so the missing file supplies it.
  EXPECT_FALSE(joined.IsNotExist());
  EXPECT_TRUE(Error::Join({Error("plain"), missing}).IsNotExist());
  EXPECT_FALSE(Error::Join({Error("plain")}).Is(kSentinel));
}

TEST(ErrorTest, KindsKeepTheirMessageAndAreRecognisedThroughWraps) {
  const Error kinds[] = {ErrNotFound, ErrAlreadyExists, ErrNotEmpty, ErrBusy};
  for (const Error& kind : kinds) {
    SCOPED_TRACE(kind.Message());
    const Error error = Error::Of(kind, "project \"demo\" " + kind.Message());
    EXPECT_EQ(error.Message(), "project \"demo\" " + kind.Message());
    const Error wrapped = Error::Wrap("migrate project demo", error);
    for (const Error& other : kinds) {
      // Both loops walk the same array by reference, so equal addresses mean the same kind; a copy
      // in either loop would break the comparison.
      EXPECT_EQ(wrapped.Is(other), &other == &kind ? true : false) << other.Message();
    }
    EXPECT_FALSE(Error(kind.Message()).Is(kind));  // the text alone is not the kind
  }
}

TEST(ErrorTest, TryAssignPassesValuesAndErrors) {
  EXPECT_EQ(Doubled(true).value(), 84);
  // The error leaves Doubled at TRY_ASSIGN, before there is a value to double.
  EXPECT_EQ(Doubled(false).error().Message(), "no answer");
}

}  // namespace
}  // namespace kestrova
