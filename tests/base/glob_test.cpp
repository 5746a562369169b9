/*
 * Runs GlobMatch over tables of pattern, name and expected result. One parameterised test body
 * serves all the groups, and each group covers one part of the pattern language, so a new case is
 * just a new row.
 */
#include "base/glob.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova {
namespace {

struct GlobCase {
  std::string pattern;
  std::string name;
  bool matches;
};

class GlobMatchTest : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatchTest, MatchesWholeName) {
  const GlobCase& c = GetParam();
  // Pattern and name are printed on failure because the generated test names carry only an index.
  EXPECT_EQ(GlobMatch(c.pattern, c.name), c.matches)
      << "pattern " << c.pattern << " name " << c.name;
}

// Some rows need a star to try again with more text. For "*ab" on "aab", an empty star matches the
// first a but then meets a instead of b, so it must take one character. "*a*b" on "xxaYYbc" fails
// because the final c is left over.
INSTANTIATE_TEST_SUITE_P(
    Stars, GlobMatchTest,
    ::testing::Values(GlobCase{"*.log", "a.log", true}, GlobCase{"*.log", "a.log.txt", false},
                      GlobCase{"*.log", ".log", true}, GlobCase{"*", "", true},
                      GlobCase{"a*", "a", true}, GlobCase{"*ab", "aab", true},
                      GlobCase{"a*b*c", "abxbc", true}, GlobCase{"*a*b", "xxaYYbc", false},
                      GlobCase{"*x*y*z", "xyxyxyz", true}, GlobCase{"**", "abc", true},
                      // Stars cross "/" (patterns are tested against relative paths)...
                      GlobCase{"build/*", "build/a/b.js", true},
                      GlobCase{"*.js", "src/deep/app.js", true},
                      // ...and a backslash, an ordinary file-name character on Linux.
                      GlobCase{"*", "a\\b", true}, GlobCase{"a*", "a\\b", true},
                      GlobCase{"*b", "a\\b", true}, GlobCase{"*\\b", "a\\b", true},
                      GlobCase{"*.pem", "key\\backup.pem", true},
                      GlobCase{"*\\x", "a\\b", false}));

INSTANTIATE_TEST_SUITE_P(
    SingleCharacters, GlobMatchTest,
    ::testing::Values(GlobCase{"?", "a", true}, GlobCase{"?", "", false},
                      GlobCase{"?", "ab", false}, GlobCase{"?", "\\", true},
                      GlobCase{"a?b", "a\\b", true},
                      GlobCase{"?", "/", true},
                      // One character, however many bytes it takes.
                      GlobCase{"?.md", "\xc3\xa9.md", true},
                      GlobCase{"??.md", "\xc3\xa9.md", false},
                      GlobCase{"?", "\xe6\x97\xa5", true},
                      // A byte that starts no valid sequence is one character.
                      GlobCase{"?x", "\xffx", true}));

// Ranges compare whole characters: ê (c3 aa) lies between é (c3 a9) and ë (c3 ab), while a plain e
// does not. The reversed range [z-a] is valid but holds nothing, so its negation matches m. Stars
// and question marks are literal inside the brackets.
INSTANTIATE_TEST_SUITE_P(
    Classes, GlobMatchTest,
    ::testing::Values(GlobCase{"[abc]", "b", true}, GlobCase{"[abc]", "d", false},
                      GlobCase{"[a-c]x", "bx", true}, GlobCase{"[a-c]x", "dx", false},
                      GlobCase{"[^a-c]x", "dx", true}, GlobCase{"[^a-c]x", "bx", false},
                      GlobCase{"[a-cx-z]", "y", true}, GlobCase{"[0-9][0-9]", "42", true},
                      GlobCase{"[z-a]", "m", false}, GlobCase{"[^z-a]", "m", true},
                      GlobCase{"[*?]", "?", true}, GlobCase{"[*?]", "a", false},
                      GlobCase{"[\\]", "\\", true},
                      GlobCase{"[\xc3\xa9-\xc3\xab]", "\xc3\xaa", true},
                      GlobCase{"[\xc3\xa9-\xc3\xab]", "e", false},
                      GlobCase{"x[^a]", "x\xc3\xa9", true}, GlobCase{"[a]", "", false}));

// A backslash does not take away the star's meaning: backslash and star match a backslash followed
// by x, but not a lone star.
INSTANTIATE_TEST_SUITE_P(
    BackslashIsOrdinary, GlobMatchTest,
    ::testing::Values(GlobCase{"a\\b", "a\\b", true}, GlobCase{"a\\b", "ab", false},
                      GlobCase{"\\*", "\\x", true}, GlobCase{"\\*", "*", false},
                      GlobCase{"a\\", "a\\", true}));

// A malformed pattern matches nothing, not even its own text, wherever the fault sits.
INSTANTIATE_TEST_SUITE_P(
    Malformed, GlobMatchTest,
    ::testing::Values(GlobCase{"[abc", "a", false}, GlobCase{"[abc", "[abc", false},
                      GlobCase{"[]", "[]", false}, GlobCase{"[]a]", "a", false},
                      GlobCase{"[^]", "a", false}, GlobCase{"[-a]", "a", false},
                      GlobCase{"[a-]", "a", false}, GlobCase{"[a-z", "a", false},
                      GlobCase{"x[", "x[", false}, GlobCase{"x[", "y", false},
                      GlobCase{"*[", "a[", false}, GlobCase{"a*[", "b", false},
                      GlobCase{"[\xff]", "\xff", false}));

// Case matters, and ], - and ^ stand for themselves outside a class. The empty pattern matches
// only the empty name.
INSTANTIATE_TEST_SUITE_P(
    Literals, GlobMatchTest,
    ::testing::Values(GlobCase{"", "", true}, GlobCase{"", "a", false},
                      GlobCase{"abc", "abc", true}, GlobCase{"abc", "abcd", false},
                      GlobCase{"abc", "ABC", false}, GlobCase{"a]b", "a]b", true},
                      GlobCase{"a-b^c", "a-b^c", true}));

}  // namespace
}  // namespace kestrova
