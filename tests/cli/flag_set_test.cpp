/*
 * Checks how command-line flags are parsed, reported and described. Each test passes an argument
 * list to one helper, which registers the same five flags on a new FlagSet, parses once and hands
 * back the status, the flags and the text written meanwhile. Successful parses are then read
 * through the typed getters and must write nothing, while failures and help requests are judged by
 * their error and by the captured text.
 */
#include "cli/flag_set.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

struct Parsed {
  std::string output;
  Status status;
  std::unique_ptr<FlagSet> flags;
};

Parsed ParseRestoreLike(const std::vector<std::string>& args) {
  Parsed parsed;
  // The callback holds a reference to the string inside the local result, so parsing has to finish
  // before the return, while that string is still in place.
  parsed.flags = std::make_unique<FlagSet>(
      "restore", [&out = parsed.output](std::string_view text) { out += text; });
  parsed.flags->String("project", "", "project name");
  parsed.flags->String("reason", "manual", "snapshot reason");
  parsed.flags->Int("keep", 0, "how many to keep");
  parsed.flags->Int("max-file-mb", 50, "max file size in MB");
  parsed.flags->Bool("preview", false, "preview only");
  parsed.status = parsed.flags->Parse(args);
  return parsed;
}

// Flags are listed by name, not in the order they were registered. A default is shown only when it
// is not empty, zero or false, strings are quoted, and a boolean has no type after its name.
constexpr std::string_view kUsage =
    "Usage of restore:\n"
    "  -keep int\n"
    "    \thow many to keep\n"
    "  -max-file-mb int\n"
    "    \tmax file size in MB (default 50)\n"
    "  -preview\n"
    "    \tpreview only\n"
    "  -project string\n"
    "    \tproject name\n"
    "  -reason string\n"
    "    \tsnapshot reason (default \"manual\")\n";

TEST(FlagSetTest, AcceptedForms) {
  // Integers follow their prefix: 0x10 is 16, 0b101 is 5 and 010 is octal 8. A boolean takes a
  // value only after "=", so in "-preview false" the flag becomes true and "false" ends parsing.
  // "--" is consumed, whereas a lone "-" stays among the remaining arguments. A string flag takes
  // the next argument even if it starts with a hyphen.
  const struct {
    std::vector<std::string> args;
    std::string project, reason;
    int64_t keep;
    bool preview;
    std::vector<std::string> rest;
  } cases[] = {
      {{}, "", "manual", 0, false, {}},
      {{"-project", "web", "--reason=nightly"}, "web", "nightly", 0, false, {}},
      {{"--project=", "-keep=-3"}, "", "manual", -3, false, {}},
      {{"-keep", "0x10", "--preview"}, "", "manual", 16, true, {}},
      {{"-keep=0b101", "-preview=false"}, "", "manual", 5, false, {}},
      {{"-keep", "010"}, "", "manual", 8, false, {}},
      {{"-keep", "0x_1_0"}, "", "manual", 16, false, {}},
      {{"-preview", "false", "-keep", "3"}, "", "manual", 0, true, {"false", "-keep", "3"}},
      {{"plain", "--reason", "x"}, "", "manual", 0, false, {"plain", "--reason", "x"}},
      {{"--", "-keep", "3"}, "", "manual", 0, false, {"-keep", "3"}},
      {{"-", "-keep", "3"}, "", "manual", 0, false, {"-", "-keep", "3"}},
      {{"-project", "-leading hyphen"}, "-leading hyphen", "manual", 0, false, {}},
  };
  for (const auto& c : cases) {
    const Parsed p = ParseRestoreLike(c.args);
    ASSERT_TRUE(p.status.has_value()) << p.status.error().Message();
    EXPECT_EQ(p.flags->GetString("project"), c.project);
    EXPECT_EQ(p.flags->GetString("reason"), c.reason);
    EXPECT_EQ(p.flags->GetInt("keep"), c.keep);
    EXPECT_EQ(p.flags->GetBool("preview"), c.preview);
    EXPECT_EQ(p.flags->Rest(), c.rest);
    EXPECT_EQ(p.output, "");
  }
}

TEST(FlagSetTest, ErrorsWriteMessageThenUsage) {
  // Messages name the flag with one hyphen even when two were typed, but a syntax error repeats
  // the argument as given. Underscores need a base prefix: 1_000 fails here, while 0x_1_0 is
  // accepted above.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--project"}, "flag needs an argument: -project"},
      {{"-keep", "abc"}, "invalid value \"abc\" for flag -keep: parse error"},
      {{"-keep=1_000"}, "invalid value \"1_000\" for flag -keep: parse error"},
      {{"-keep", "99999999999999999999"},
       "invalid value \"99999999999999999999\" for flag -keep: value out of range"},
      {{"-preview=maybe"}, "invalid value \"maybe\" for flag -preview: parse error"},
      {{"---project", "x"}, "bad flag syntax: ---project"},
  };
  for (const auto& c : cases) {
    const Parsed p = ParseRestoreLike(c.args);
    ASSERT_FALSE(p.status.has_value()) << c.message;
    EXPECT_EQ(p.status.error().Message(), c.message);
    EXPECT_EQ(p.output, c.message + "\n" + std::string(kUsage));
  }
}

TEST(FlagSetTest, HelpRequestPrintsOnlyTheUsage) {
  for (const std::string word : {"-h", "--help", "-help"}) {
    // No help flag is registered, yet these words give ErrHelp instead of an undefined-flag error.
    // The message stays in the status and is not printed before the usage.
    const Parsed p = ParseRestoreLike({word});
    ASSERT_FALSE(p.status.has_value());
    EXPECT_TRUE(p.status.error().Is(ErrHelp));
    EXPECT_EQ(p.status.error().Message(), "flag: help requested");
    EXPECT_EQ(p.output, kUsage);
  }
}

TEST(FlagSetTest, IntegerLimits) {
  const Parsed low = ParseRestoreLike({"-keep", "-9223372036854775808"});
  ASSERT_TRUE(low.status.has_value());
  EXPECT_EQ(low.flags->GetInt("keep"), INT64_MIN);
  // One past the largest 64-bit value must fail rather than wrap, although the same digits with a
  // minus sign are the valid minimum.
  EXPECT_FALSE(ParseRestoreLike({"-keep", "9223372036854775808"}).status.has_value());
}

}  // namespace
}  // namespace kestrova
