/*
 * Checks the decisions made from a file's name alone, so no file is created. Tables of names go
 * through isDatabaseArtifact and shouldExcludeFile as parameterised tests, and a plain test covers
 * how the exclude patterns match. The names are chosen in near pairs, so that each shows where a
 * rule stops.
 */
#include <gtest/gtest.h>

#include "scan/scanner.h"

namespace kestrova {
namespace {

struct NameCase {
  std::string name;
  bool database;
};

class DatabaseArtifactTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DatabaseArtifactTest, RecognisesDatabaseFilesAndCompanions) {
  EXPECT_EQ(isDatabaseArtifact(GetParam().name), GetParam().database) << GetParam().name;
}

// The ending decides, in any letter case. "app.db-wal" counts because its suffix follows a
// database extension, while "app-wal" does not. "app.db.bak" ends in something else, and "db"
// without a dot has no extension.
INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseArtifactTest,
    ::testing::Values(NameCase{"data.sqlite", true}, NameCase{"APP.DB", true},
                      NameCase{"store.db3", true}, NameCase{"legacy.mdb", true},
                      NameCase{"mobile.sdf", true}, NameCase{"office.accdb", true},
                      NameCase{"model.realm", true}, NameCase{"olap.duckdb", true},
                      NameCase{"x.sqlite3", true}, NameCase{"app.db-wal", true},
                      NameCase{"app.DB-SHM", true}, NameCase{"app.db-journal", true},
                      NameCase{"x.sqlite-wal", true}, NameCase{"x.sqlite3-journal", true},
                      NameCase{".db", true}, NameCase{"app.dbx", false},
                      NameCase{"db", false}, NameCase{"app.db.bak", false},
                      NameCase{"app-wal", false}, NameCase{"notes.md", false}));

struct FileCase {
  std::string relPath;
  bool excluded;
};

// ".db-wal" is both a database companion and an exclude pattern here, which lets the cases show
// which of the two wins.
Rules SampleRules() {
  Rules rules;
  rules.IncludeExt = {".go", ".md", ".gitignore"};
  rules.ExcludeFileGlobs = {"secret*", "build/*", "*.db-wal", "*.TMP"};
  return rules;
}

// A path without a slash is its own base name.
std::string BaseName(const std::string& relPath) {
  const size_t slash = relPath.rfind('/');
  return slash == std::string::npos ? relPath : relPath.substr(slash + 1);
}

class ShouldExcludeFileTest : public ::testing::TestWithParam<FileCase> {};

// The order shows in the cases: "app.db-wal" is a database file, yet its pattern excludes it;
// "data.sqlite" has no listed extension, yet it passes; "notes.txt" is neither and falls to the
// extension list.
TEST_P(ShouldExcludeFileTest, AppliesPatternsThenDatabaseThenExtension) {
  const FileCase& c = GetParam();
  EXPECT_EQ(shouldExcludeFile(c.relPath, BaseName(c.relPath), SampleRules()), c.excluded)
      << c.relPath;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShouldExcludeFileTest,
    ::testing::Values(
        FileCase{"main.go", false}, FileCase{"pkg/util/Strings.GO", false},
        FileCase{"Makefile", true}, FileCase{"notes.txt", true},
        // A dot file without another dot is all extension.
        FileCase{".gitignore", false}, FileCase{"sub/.GITIGNORE", false},
        FileCase{"README.MD", false},
        // Database files pass whatever the extension list says, but not the patterns.
        FileCase{"data.sqlite", false}, FileCase{"deep/app.db-shm", false},
        FileCase{"app.db-wal", true},
        // Name match anywhere, relative-path match across folder levels, letter case folded.
        FileCase{"secret.go", true}, FileCase{"a/b/SECRET-notes.md", true},
        FileCase{"build/app.go", true}, FileCase{"build/a/b.go", true},
        FileCase{"src/build/app.go", false}, FileCase{"cache.tmp", true}));

TEST(MatchesExcludeFileGlobsTest, TestsNameAndRelativePath) {
  Rules rules;
  rules.ExcludeFileGlobs = {"docs/*"};
  EXPECT_TRUE(matchesExcludeFileGlobs("docs/guide.md", "guide.md", rules));
  // The star runs across slashes and letter case is ignored, but the pattern has to match from the
  // start of the path, which is why "src/docs/x.md" below does not match.
  EXPECT_TRUE(matchesExcludeFileGlobs("Docs/Deep/x.md", "x.md", rules));
  EXPECT_FALSE(matchesExcludeFileGlobs("src/docs/x.md", "x.md", rules));
  // A malformed pattern matches nothing, not even its own text, and does not keep the patterns
  // after it from being tried.
  rules.ExcludeFileGlobs = {"[bad", "*.log"};
  EXPECT_TRUE(matchesExcludeFileGlobs("a/b/run.LOG", "run.LOG", rules));
  EXPECT_FALSE(matchesExcludeFileGlobs("[bad", "[bad", rules));
  rules.ExcludeFileGlobs.clear();
  EXPECT_FALSE(matchesExcludeFileGlobs("anything", "anything", rules));
}

}  // namespace
}  // namespace kestrova
