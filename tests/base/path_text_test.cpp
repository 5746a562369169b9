/*
 * Checks the path and text helpers against tables of inputs and expected results. The path cases
 * cover cleaning, joining, splitting and the question whether one path lies below another; the
 * text cases cover quoting, escaping, trimming, case folding and UTF-8 validity. The list cases
 * bring both together, as entries are trimmed, cleaned and then compared. Several pairs of helpers
 * differ only in what they leave alone or drop, and the tables fix those differences.
 */
#include <gtest/gtest.h>

#include "platform/path.h"
#include "base/text.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

TEST(PathTest, CleanJoinBaseDirExt) {
  const struct {
    std::string in, clean;
  } cleans[] = {
      {"", "."},          {"a//b/./c/", "a/b/c"}, {"/../x", "/x"}, {"a/../..", ".."},
      {"../a/../b", "../b"}, {"/", "/"},
  };
  // A ".." removes the element before it. In "a/../.." the first one removes "a" and the second
  // finds nothing left, so it stays; after a root, as in "/../x", it is dropped instead. An empty
  // path becomes ".".
  for (const auto& c : cleans) EXPECT_EQ(path::Clean(c.in), c.clean) << c.in;

  // Join cleans its result and does not confine it to the first part: "/root/../etc" becomes
  // "/etc". RelativeBelow is the helper that tells whether a path stays under a base.
  EXPECT_EQ(path::Join("/root", "../etc"), "/etc");
  EXPECT_EQ(path::Join("a", ""), "a");
  EXPECT_EQ(path::Join("a", "b", "c.txt"), "a/b/c.txt");
  EXPECT_EQ(path::Base("/x/y/"), "y");
  EXPECT_EQ(path::Dir("/x/y"), "/x");
  EXPECT_EQ(path::Dir("y"), ".");
  // The extension starts at the last dot of the last element. The dot in "dir.d" therefore does
  // not count, ".gitignore" is all extension, and "b.tar.gz" yields only ".gz".
  EXPECT_EQ(path::Ext("dir.d/name"), "");
  EXPECT_EQ(path::Ext("a/.gitignore"), ".gitignore");
  EXPECT_EQ(path::Ext("a/b.tar.gz"), ".gz");
}

// Being below goes by whole elements of the cleaned paths: "/tx/a" begins with the text "/t" and
// is still refused. The base itself counts as below, with "." as its relative path.
TEST(PathTest, RelativeBelowRefusesWhatLeavesTheBase) {
  const struct {
    std::string base, target;
    bool below;
    std::string rel;
  } cases[] = {
      {"/t", "/t/a/b", true, "a/b"},   {"/t", "/t", true, "."},
      {"/t", "/t/../u", false, ""},    {"/t", "/tx/a", false, ""},
      {"/", "/etc", true, "etc"},      {"t/", "t/./a", true, "a"},
  };
  for (const auto& c : cases) {
    std::string rel;
    EXPECT_EQ(path::RelativeBelow(c.base, c.target, rel), c.below) << c.base << " " << c.target;
    // The relative path is compared only on success; after a refusal nothing is promised about its
    // content.
    if (c.below) {
      EXPECT_EQ(rel, c.rel);
    }
  }
}

TEST(TextTest, QuoteEscapesWhatIsNotPrintable) {
  const struct {
    std::string in, quoted;
  } cases[] = {
      {"web", "\"web\""},
      {"a \"b\"\\c", "\"a \\\"b\\\"\\\\c\""},
      {"tab\there\n", "\"tab\\there\\n\""},
      {"项目", "\"项目\""},
      {std::string("bad\xff"), "\"bad\\xff\""},
      {std::string("\x01\x7f"), "\"\\x01\\x7f\""},
      // Characters that print as nothing, break the line or turn the text around.
      {"no\u00a0break", "\"no\\u00a0break\""},
      {"zero\u200bwidth", "\"zero\\u200bwidth\""},
      {"line\u2028sep", "\"line\\u2028sep\""},
      {"c1\u0085", "\"c1\\u0085\""},
      {"evil\u202egnp.exe", "\"evil\\u202egnp.exe\""},
      {"\ufeffbom", "\"\\ufeffbom\""},
      {"wide\u3000blank", "\"wide\\u3000blank\""},
      {"private\ue000", "\"private\\ue000\""},
      {"plane\U000f0000", "\"plane\\U000f0000\""},
      {"non\U0001fffe", "\"non\\U0001fffe\""},
      // Printable characters outside ASCII stay as they are.
      {"caf\u00e9 \u00a9 \u2029x", "\"caf\u00e9 \u00a9 \\u2029x\""},
      {"\U0001f600 \u0416", "\"\U0001f600 \u0416\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.quoted);
}

// Unlike Quote, this leaves quotes, backslashes and the no-break space alone. A name that holds a
// backslash and an "n" thus looks like one with an escaped line feed, so the result is for display
// and cannot be turned back.
TEST(TextTest, EscapeControlsLeavesOrdinaryNamesAsTheyAre) {
  const struct {
    std::string in, escaped;
  } cases[] = {
      {"src/a b \"c\" \\d.go", "src/a b \"c\" \\d.go"},
      {"项目/é\u00a0x", "项目/é\u00a0x"},
      {"line\nforged", "line\\nforged"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\a"},
      {"csi\u009b2J", "csi\\u009b2J"},
      {std::string("bad\xff\x7f"), "bad\\xff\\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.in), c.escaped) << c.in;
}

TEST(TextTest, CaseFoldingTouchesOnlyAsciiLetters) {
  // The B is lowered while the Ä beside it stays, because bytes outside ASCII are passed through.
  EXPECT_EQ(ToLower("Node_Modules ÄB"), "node_modules Äb");
  EXPECT_TRUE(EqualFold("Web", "wEB"));
  EXPECT_FALSE(EqualFold("web", "web "));
  EXPECT_TRUE(StartsWithFold("BACKEND-1.log", "backend-"));
  EXPECT_EQ(TrimSpace(" \t\r\nx y\v\f "), "x y");
  EXPECT_TRUE(IsValidUtf8("汉字 ok"));
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // an encoded surrogate
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));      // an overlong slash
}

TEST(PathTextListsTest, CleanStringsTrimsAndDropsBlanksKeepingOrderAndRepeats) {
  // The repeated "b" survives here, whereas UniqueCleaned keeps one entry for each path.
  EXPECT_EQ(CleanStrings({" b ", "", "\t", "a", "b", " 中文 "}), (Strings{"b", "a", "b", "中文"}));
  EXPECT_EQ(CleanStrings({}), Strings{});
}

TEST(PathTextListsTest, UniqueNonEmptyPathsCleans) {
  // Four spellings clean to "/b/demo", and the result stands at the place of the first. The empty
  // entry is dropped, although Clean alone would turn it into ".".
  EXPECT_EQ(path::UniqueCleaned({" /b/demo/ ", "/b//demo", "", "/b/./demo", "/b/x/../demo", "/c"}),
            (Strings{"/b/demo", "/c"}));
}

TEST(PathTextListsTest, SamePath) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"/a/b", "/a/b/", true},
      {" /a/b ", "/a//b", true},
      {"/a/c/../b", "/a/b", true},
      {"", "", false},
      {" ", "/a", false},
      {"/a/b", "/a/bc", false},
  };
  // Two empty paths do not count as the same, so a path that was never set matches nothing, not
  // even another unset one.
  for (const auto& c : cases) EXPECT_EQ(path::Same(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace kestrova
