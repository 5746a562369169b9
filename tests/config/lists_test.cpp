/*
 * Pins down the text forms that project lists and names are reduced to before they are stored or
 * compared. The table tests compare whole lists, so element order is part of what is checked.
 * Extensions and folder names are folded to lower case and sorted, while globs and other strings
 * keep their first spelling. A project name becomes a single folder name. The containment checks
 * bring both sides to the same form first, so spelling differences do not count.
 */
#include "config/lists.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/defaults.h"

namespace kestrova {
namespace {

using List = std::vector<std::string>;

struct ListCase {
  List in;
  List out;
};

// Blanks go from both ends only, so ". md" keeps its inner space and sorts ahead of ".md". Entries
// left empty by the trim are dropped and do not become a lone ".".
TEST(ListsTest, NormalizeExts) {
  const ListCase cases[] = {
      {{"GO", " .Ts ", "go"}, {".go", ".ts"}},
      {{"", "  ", "\t"}, {}},
      {{"md", ".MD", ". md"}, {". md", ".md"}},
      {{".tar.GZ", "Makefile"}, {".makefile", ".tar.gz"}},
      {{".z", ".a", ".B", "c"}, {".a", ".b", ".c", ".z"}},
      {{".Ä"}, {".Ä"}},  // only ASCII letters fold
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizeExts(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

TEST(ListsTest, NormalizeNames) {
  const ListCase cases[] = {
      {{"Node_Modules", " node_modules ", "DIST"}, {"dist", "node_modules"}},
      {{".Git", "", " "}, {".git"}},
      {{"vendor", ".tmp*", "Build"}, {".tmp*", "build", "vendor"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizeNames(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

TEST(ListsTest, UniqueStringsKeepsTheFirstWrittenForm) {
  struct Case {
    List in;
    bool sort;
    List out;
  };
  const Case cases[] = {
      {{"Foo*.log", "foo*.LOG"}, true, {"Foo*.log"}},
      {{" b/*.tmp ", "A.txt", "", "a.TXT", "Z*"}, true, {"A.txt", "Z*", "b/*.tmp"}},
      {{"20250309-081530.042", "20240101-000000.000", "20250309-081530.042"},
       false,
       {"20250309-081530.042", "20240101-000000.000"}},
      {{"b", "B", "a"}, false, {"b", "a"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uniqueStrings(c.in, c.sort), c.out) << ::testing::PrintToString(c.in);
  }
}

TEST(ListsTest, ContainsAllComparesNormalisedForms) {
  EXPECT_TRUE(containsAllExts({"GO", ".ts", ".rs"}, {".go", "TS"}));
  EXPECT_FALSE(containsAllExts({".go"}, {".go", ".ts"}));
  EXPECT_TRUE(containsAllExts({".go"}, {}));
  EXPECT_TRUE(containsAllNames({"Vendor", ".GIT"}, {".git", " vendor"}));
  EXPECT_FALSE(containsAllNames({".git"}, {"git"}));  // names get no "." in front
  EXPECT_TRUE(containsAllExts(legacyDefaultIncludeExts(), legacyDefaultIncludeExts()));
  EXPECT_TRUE(containsAllExts(defaultIncludeExts(), legacyDefaultIncludeExts()));
  EXPECT_TRUE(containsAllNames(defaultExcludeDirs(), legacyDefaultExcludeDirs()));
}

// Replacement is one for one, not merged: the colon and the space in "App: Web" give two hyphens.
TEST(ListsTest, SanitizeName) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"  My App: Web/Admin  ", "my-app--web-admin"},
      {"???", "---"},
      {"", "project"},
      {" \t ", "project"},
      {R"(a\b*c"d<e>f|g)", "a-b-c-d-e-f-g"},
      {"项目 v1.2_final", "项目-v1.2_final"},
      {"Web", "web"},
      // Dots alone would name the backup root itself or the folder above it.
      {".", "-"},
      {" .. ", "--"},
      {"...", "..."},
      {"../etc", "..-etc"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kestrova
