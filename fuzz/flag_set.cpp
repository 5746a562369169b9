// The command-line flag parser on any arguments (the input's lines), with flags of the three
// kinds as the add command defines them. Parsed flags written out again in their plainest form
// ("--name=value", then "--" and the remaining arguments) parse to the same values.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "cli/flag_set.h"
#include "support/fuzz_check.h"

namespace kestrova {
namespace {

FlagSet AddFlags() {
  FlagSet flags("add", [](std::string_view) {});
  flags.String("name", "", "project name");
  flags.String("ext", ".go,.md", "comma separated extensions");
  flags.Int("max-file-mb", 50, "max file size in MB");
  flags.Bool("follow-symlinks", false, "follow symlinks");
  return flags;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto [line, rest] = fuzz::SplitAt(text, '\n');
    lines.emplace_back(line);
    text = rest;
  }
  return lines;
}

// The flags' values and the remaining arguments, as arguments that set them all.
std::vector<std::string> Written(const FlagSet& flags) {
  std::vector<std::string> args = {
      "--name=" + flags.GetString("name"), "-ext=" + flags.GetString("ext"),
      fmt::format("--max-file-mb={}", flags.GetInt("max-file-mb")),
      fmt::format("-follow-symlinks={}", flags.GetBool("follow-symlinks")), "--"};
  args.insert(args.end(), flags.Rest().begin(), flags.Rest().end());
  return args;
}

}  // namespace
}  // namespace kestrova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::vector<std::string> args = Lines(fuzz::AsText(data, size));
  FlagSet flags = AddFlags();
  if (!flags.Parse(args)) return 0;
  const std::vector<std::string>& rest = flags.Rest();
  fuzz::Require(rest.size() <= args.size() &&
                    std::equal(rest.begin(), rest.end(), args.end() - rest.size()),
                "the remaining arguments are the last ones given");

  FlagSet again = AddFlags();
  fuzz::Require(again.Parse(Written(flags)).has_value(), "written flags parse");
  fuzz::Require(Written(again) == Written(flags), "written flags parse to the same values");
  return 0;
}
