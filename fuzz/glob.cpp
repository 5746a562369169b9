// The name patterns on any pattern and name (the input's first line and the rest). Matching
// never crashes; a pattern without wildcards matches only itself, and a star before or after
// it matches the names that end, start or hold it.

#include "base/glob.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const auto [pattern, name] = fuzz::SplitAt(fuzz::AsText(data, size), '\n');
  const bool matches = GlobMatch(pattern, name);
  if (pattern.find_first_of("*?[") != std::string_view::npos) return 0;

  const std::string literal(pattern);
  fuzz::Require(matches == (name == pattern), "a literal pattern matches only itself");
  fuzz::Require(GlobMatch(literal, literal), "a literal pattern matches itself");
  fuzz::Require(GlobMatch("*" + literal, name) == name.ends_with(pattern),
                "a star before a literal matches the names that end with it");
  fuzz::Require(GlobMatch(literal + "*", name) == name.starts_with(pattern),
                "a star after a literal matches the names that start with it");
  fuzz::Require(GlobMatch("*" + literal + "*", name) == (name.find(pattern) != name.npos),
                "stars around a literal match the names that hold it");
  return 0;
}
