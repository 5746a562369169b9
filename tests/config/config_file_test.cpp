/*
 * Checks the configuration file's whole path through Load and Save in an isolated home: decoding,
 * filling in defaults, normalising, validating, migrating old default lists and writing. Load
 * works in memory and must leave the file alone, so many tests compare its bytes, and some its
 * modification time, afterwards. Save normalises the record it is given, refuses an invalid one
 * before touching the disk, and replaces the file without leaving others beside it. Messages that
 * start with "parse config: " come from decoding, while validation errors name the project or
 * field directly.
 */
#include <gtest/gtest.h>

#include "base/text.h"
#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/file.h"
#include "support/file_system_skips.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

class ConfigFileTest : public testing::IsolatedHomeTest {
 protected:
  std::string ConfigPath() const { return PathIn(".config/Kestrova/config.json"); }
  std::string WriteConfig(std::string_view text) const {
    return WriteFile(".config/Kestrova/config.json", text);
  }

  // Loads and expects `message`, with the file's bytes and time untouched.
  void ExpectLoadFails(std::string_view text, std::string_view message) {
    WriteConfig(text);
    // The time is taken after planting the file and before Load, so a difference can only come
    // from the load.
    const auto before = platform::Stat(ConfigPath());
    ASSERT_TRUE(before.has_value());
    auto loaded = Load();
    ASSERT_FALSE(loaded.has_value()) << text;
    EXPECT_EQ(loaded.error().Message(), message) << text;
    EXPECT_EQ(ReadFileOrFail(ConfigPath()), text);
    // The time catches a rewrite with identical bytes, which the text comparison above would miss.
    EXPECT_EQ(platform::Stat(ConfigPath())->modTime, before->modTime);
  }

  // A project object for a hand-written file.
  static std::string ProjectJson(std::string_view name, const std::vector<std::string>& exts,
                                 const std::vector<std::string>& dirs = {}) {
    // Items are wrapped in quotes without escaping, so callers must pass names free of quotes and
    // backslashes.
    auto quoted = [](const std::vector<std::string>& list) {
      std::vector<std::string> out;
      for (const auto& item : list) out.push_back("\"" + item + "\"");
      return "[" + Join(out, ", ") + "]";
    };
    // The root follows from the name, so "web" gets /src/web. Both lists are written even when
    // empty, which lets a test tell an empty list from a missing key.
    return "{\"name\": \"" + std::string(name) + "\", \"root\": \"/src/" + std::string(name) +
           "\", \"include_ext\": " + quoted(exts) + ", \"exclude_dirs\": " + quoted(dirs) + "}";
  }
};

// Takes the home as a parameter because it stands outside the fixture, and the default backup root
// lies below that home.
void ExpectDefaults(const Config& cfg, const std::string& home) {
  EXPECT_EQ(cfg.BackupRoot, home + "/CodeBackups");
  EXPECT_EQ(cfg.DebounceSeconds, 30);
  EXPECT_EQ(cfg.ScanIntervalSeconds, 300);
  EXPECT_TRUE(cfg.MinimizeToTrayOnClose);
  EXPECT_FALSE(cfg.StartOnBoot);
  EXPECT_TRUE(cfg.ResumeWatchingOnLaunch);
  EXPECT_TRUE(cfg.Projects.empty());
}

TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndCreatesNothing) {
  auto loaded = Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->path, ConfigPath());
  ExpectDefaults(loaded->config, Home());
  EXPECT_FALSE(platform::Exists(ConfigPath()));
  // The folder is checked as well, since a load that merely prepared it would still have written
  // to the home.
  EXPECT_FALSE(platform::Exists(PathIn(".config/Kestrova")));
}

TEST_F(ConfigFileTest, EmptyObjectOrNullGivesDefaults) {
  for (const std::string_view text : {"{}", "null"}) {
    WriteConfig(text);
    auto loaded = Load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
    ExpectDefaults(loaded->config, Home());
    // Defaults are filled in memory; the short text must not be expanded on disk.
    EXPECT_EQ(ReadFileOrFail(ConfigPath()), text);
  }
}

TEST_F(ConfigFileTest, SaveWritesTheExactTextAndLoadReadsItBack) {
  Config cfg = Default();
  cfg.BackupRoot = "/backups";
  cfg.MinimizeToTrayOnClose = false;
  ProjectConfig web;
  // Each odd spelling has one normal form: the name loses its outer spaces, the root becomes
  // /src/web/app, "TS" and ".go" become ".go" and ".ts" in sorted order, and the two globs, equal
  // but for case, shrink to the first.
  web.Name = " Web ";
  web.Root = "/src/web/./app/";
  web.IncludeExt = {"TS", ".go"};
  web.ExcludeFileGlobs = {"*.LOG", "*.log"};
  web.Paused = true;
  cfg.Projects.push_back(web);

  auto saved = Save(cfg);
  ASSERT_TRUE(saved.has_value()) << saved.error().Message();
  EXPECT_EQ(*saved, ConfigPath());
  // Values the test never set show the filling in: backup_dir joins the backup root and the
  // lower-case name, 50 and 200 are project defaults, and the two intervals equal the global 300
  // and 30. Keys such as start_on_boot and exclude_dirs are absent because they are false or
  // empty. The text ends without a line feed.
  const std::string expected =
      "{\n"
      "  \"backup_root\": \"/backups\",\n"
      "  \"debounce_seconds\": 30,\n"
      "  \"scan_interval_seconds\": 300,\n"
      "  \"minimize_to_tray_on_close\": false,\n"
      "  \"resume_watching_on_launch\": true,\n"
      "  \"projects\": [\n"
      "    {\n"
      "      \"name\": \"Web\",\n"
      "      \"root\": \"/src/web/app\",\n"
      "      \"backup_dir\": \"/backups/web\",\n"
      "      \"include_ext\": [\n"
      "        \".go\",\n"
      "        \".ts\"\n"
      "      ],\n"
      "      \"exclude_file_globs\": [\n"
      "        \"*.LOG\"\n"
      "      ],\n"
      "      \"max_file_mb\": 50,\n"
      "      \"follow_symlinks\": false,\n"
      "      \"paused\": true,\n"
      "      \"keep_recent\": 200,\n"
      "      \"scan_interval_seconds\": 300,\n"
      "      \"debounce_seconds\": 30\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(ReadFileOrFail(ConfigPath()), expected);
  // The record given to Save is normalised in place.
  EXPECT_EQ(cfg.Projects[0].Name, "Web");
  // The derived folder is stored in the caller's record too, which is what allows the loaded
  // record to equal it below.
  EXPECT_EQ(cfg.Projects[0].BackupDir, "/backups/web");

  auto loaded = Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->config, cfg);
  EXPECT_FALSE(loaded->config.MinimizeToTrayOnClose);

  // Saving what was loaded writes the same bytes again.
  ASSERT_TRUE(Save(loaded->config).has_value());
  // Normalising must be stable: a second pass over normal values may not reorder or respell
  // anything.
  EXPECT_EQ(ReadFileOrFail(ConfigPath()), expected);
}

TEST_F(ConfigFileTest, SaveRefusesAnInvalidRecordAndWritesNothing) {
  Config cfg = Default();
  ProjectConfig p;
  p.Name = "web";
  p.Root = "/src/web";
  // The project has a name and a root but no extensions, so validation stops at include_ext.
  cfg.Projects.push_back(p);
  auto saved = Save(cfg);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().Message(), R"(project "web": include_ext is required)");
  EXPECT_FALSE(platform::Exists(ConfigPath()));
}

TEST_F(ConfigFileTest, SaveReportsAFolderThatCannotBeMade) {
  // A file occupies the path of the configuration folder, so the save fails before it can write
  // config.json.
  WriteFile(".config/Kestrova", "a file where the folder belongs");
  Config cfg = Default();
  auto saved = Save(cfg);
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().Message().starts_with("create config directory: "))
      << saved.error().Message();
  // The system's error code must survive beneath the added context, so that callers can test it
  // without reading the text.
  EXPECT_EQ(saved.error().Code(), std::errc::not_a_directory);
}

TEST_F(ConfigFileTest, SaveReplacesTheFileWithoutLeavingTemporaries) {
  Config cfg = Default();
  ASSERT_TRUE(Save(cfg).has_value());
  cfg.StartOnBoot = true;
  ASSERT_TRUE(Save(cfg).has_value());
  EXPECT_NE(ReadFileOrFail(ConfigPath()).find("\"start_on_boot\": true"), std::string::npos);
  auto entries = platform::ReadDir(PathIn(".config/Kestrova"));
  ASSERT_TRUE(entries.has_value());
  // Exactly one entry may remain after two saves; a temporary file left by either would make it
  // two.
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "config.json");
}

TEST_F(ConfigFileTest, SaveKeepsThePermissionBitsTheFileHas) {
  KESTROVA_SKIP_WITHOUT_PERMISSION_BITS();
  Config cfg = Default();
  ASSERT_TRUE(Save(cfg).has_value());
  for (const unsigned mode : {0600u, 0640u, 0644u}) {
    // The trace prints the mode in decimal: 0600 shows as 384, 0640 as 416 and 0644 as 420.
    SCOPED_TRACE(mode);
    ASSERT_TRUE(platform::Chmod(ConfigPath(), mode).has_value());
    // Flipping the flag gives each save new content, so a save that skipped unchanged files could
    // not pass by doing nothing.
    cfg.StartOnBoot = !cfg.StartOnBoot;
    ASSERT_TRUE(Save(cfg).has_value());
    auto info = platform::Stat(ConfigPath());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->mode, mode);
  }
}

TEST_F(ConfigFileTest, BadFilesFailWithoutBeingRewritten) {
  const std::string web = ProjectJson("web", {".go"});
  struct Case {
    std::string text;
    std::string message;
  };
  // The first three cases fail in decoding, the others in validation. A field inside a project is
  // named by its path without an index, as in projects.keep_recent. "web" and "Web" collide
  // because names are compared without case. The number cases fit in an int64, so they decode and
  // are then refused by the range check; the size is one above its greatest allowed value.
  const Case cases[] = {
      {R"({"debounce_seconds": "30"})",
       R"(parse config: cannot unmarshal string into field "debounce_seconds" of type int64)"},
      {R"({"projects": [{"name": "web", "keep_recent": true}]})",
       R"(parse config: cannot unmarshal bool into field "projects.keep_recent" of type int64)"},
      {"[]", R"(parse config: cannot unmarshal array into field "config" of type object)"},
      {R"({"projects": [)" + ProjectJson("web", {}) + "]}",
       R"(project "web": include_ext is required)"},
      {R"({"projects": [{"name": "web", "include_ext": [".go"]}]})",
       R"(project "web": root is required)"},
      {R"({"projects": [{"root": "/src", "include_ext": [".go"]}]})",
       R"(project "": name is required)"},
      {R"({"projects": [)" + web + ", " + ProjectJson("Web", {".go"}) + "]}",
       "duplicate project name: Web"},
      {R"({"projects": [{"name": "web", "root": "/src", "include_ext": [".go"],
                         "max_file_mb": 8796093022208}]})",
       R"(project "web": max_file_mb must be at most 8796093022207, not 8796093022208)"},
      {R"({"debounce_seconds": 9223372036854775807})",
       "debounce_seconds must be at most 3153600000, not 9223372036854775807"},
  };
  for (const auto& c : cases) ExpectLoadFails(c.text, c.message);

  // Malformed documents: the parser's own message behind the context.
  const std::vector<std::string> malformed = {
      "", "not json", "{\"backup_root\": \"/b\",}", "{} {}", "{\"backup_root\": \"caf\xe9\"}"};
  // The texts are an empty file, plain words, a trailing comma, two documents in a row, and a lone
  // 0xE9 byte that is not valid UTF-8. Only the prefix is compared, because the rest is the
  // parser's wording.
  for (const auto& text : malformed) {
    WriteConfig(text);
    auto loaded = Load();
    ASSERT_FALSE(loaded.has_value()) << text;
    EXPECT_TRUE(loaded.error().Message().starts_with("parse config: ")) << loaded.error().Message();
    EXPECT_EQ(ReadFileOrFail(ConfigPath()), text);
  }
}

TEST_F(ConfigFileTest, AByteOrderMarkIsSkippedAndOtherEncodingsAreNamed) {
  // The three leading bytes are the UTF-8 byte order mark, which is not part of the JSON itself.
  WriteConfig("\xEF\xBB\xBF{\"backup_root\": \"/b\"}");
  auto loaded = Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->config.BackupRoot, "/b");

  std::string utf16 = "\xFF\xFE";
  // A zero byte after each ASCII character gives little-endian UTF-16, matching the FF FE mark.
  // Appending a list of characters keeps the zeros, which a C string would cut off.
  for (char c : std::string_view(R"({"backup_root": "/b"})")) utf16 += {c, '\0'};
  WriteConfig(utf16);
  loaded = Load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().Message().starts_with("parse config: not UTF-8 JSON"))
      << loaded.error().Message();
  EXPECT_EQ(ReadFileOrFail(ConfigPath()), utf16);
}

TEST_F(ConfigFileTest, UnreadableFileIsAReadError) {
  ASSERT_TRUE(platform::MakeDirs(ConfigPath()).has_value());  // a folder where the file belongs
  auto loaded = Load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().Message().starts_with("read config: ")) << loaded.error().Message();
  // The code tells this case from a missing file, which is no error and gives defaults.
  EXPECT_EQ(loaded.error().Code(), std::errc::is_a_directory);
}

TEST_F(ConfigFileTest, LoadNormalisesWithoutWriting) {
  // Values out of range are repaired instead of refused: -1 seconds becomes 30, a size of 0
  // becomes 50 and a keep count of -1 becomes 200. The project sets no scan interval and so takes
  // the global 120, not the default 300.
  const std::string text = R"({
    "Backup_Root": "/backups", "debounce_seconds": -1, "scan_interval_seconds": 120,
    "projects": [{"name": " api ", "root": "/src/api/", "include_ext": ["GO"],
                  "max_file_mb": 0, "keep_recent": -1}]})";
  WriteConfig(text);
  const auto before = platform::Stat(ConfigPath());
  auto loaded = Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->config.DebounceSeconds, 30);
  const ProjectConfig& api = loaded->config.Projects.at(0);
  EXPECT_EQ(api.Name, "api");
  EXPECT_EQ(api.Root, "/src/api");
  EXPECT_EQ(api.BackupDir, "/backups/api");
  EXPECT_EQ(api.IncludeExt, std::vector<std::string>{".go"});
  EXPECT_EQ(api.MaxFileMB, 50);
  EXPECT_EQ(api.KeepRecent, 200);
  EXPECT_EQ(api.ScanIntervalSecs, 120);
  EXPECT_EQ(api.DebounceSeconds, 30);
  EXPECT_EQ(ReadFileOrFail(ConfigPath()), text);
  EXPECT_EQ(platform::Stat(ConfigPath())->modTime, before->modTime);
}

TEST_F(ConfigFileTest, LegacyDefaultListsGainTheNewEntries) {
  std::vector<std::string> withoutPhp;
  for (const auto& ext : legacyDefaultIncludeExts()) {
    // One missing entry is enough to make this a list of the user's own, which must not be
    // replaced by the new defaults.
    if (ext != ".php") withoutPhp.push_back(ext);
  }
  withoutPhp.push_back(".zig");
  std::vector<std::string> legacyDirsAndVendor = legacyDefaultExcludeDirs();
  // An extra name in the folder list does not prevent migration; it must survive, in lower case,
  // beside the new entries.
  legacyDirsAndVendor.push_back("Vendor");
  // This drops the first legacy folder. The function must return a reference to one lasting
  // vector, since the iterators come from separate calls and would otherwise not form a range.
  std::vector<std::string> dirsWithoutGit(legacyDefaultExcludeDirs().begin() + 1,
                                          legacyDefaultExcludeDirs().end());

  WriteConfig(R"({"backup_root": "/b", "projects": [)" +
              ProjectJson("legacy", legacyDefaultIncludeExts(), legacyDirsAndVendor) + ", " +
              ProjectJson("custom", withoutPhp, dirsWithoutGit) + "]}");
  auto loaded = Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();

  const ProjectConfig& legacy = *loaded->config.ProjectByName("legacy");
  // The fixed sizes make a change to the default lists show up here, which comparing with those
  // same lists alone would not do. The 42 folders below include vendor.
  EXPECT_EQ(legacy.IncludeExt.size(), 121u);
  EXPECT_EQ(legacy.IncludeExt, normalizeExts(defaultIncludeExts()));
  std::vector<std::string> wantDirs = defaultExcludeDirs();
  wantDirs.push_back("vendor");
  EXPECT_EQ(legacy.ExcludeDirs, normalizeNames(wantDirs));
  EXPECT_EQ(legacy.ExcludeDirs.size(), 42u);

  const ProjectConfig& custom = *loaded->config.ProjectByName("custom");
  // The user's lists are merely normalised: .php and the dropped folder do not come back, and .zig
  // stays.
  EXPECT_EQ(custom.IncludeExt, normalizeExts(withoutPhp));
  EXPECT_EQ(custom.ExcludeDirs, normalizeNames(dirsWithoutGit));

  // Migration reaches the file only with the next save.
  EXPECT_EQ(ReadFileOrFail(ConfigPath()).find(".astro"), std::string::npos);
  ASSERT_TRUE(Save(loaded->config).has_value());
  EXPECT_NE(ReadFileOrFail(ConfigPath()).find(".astro"), std::string::npos);
}

TEST_F(ConfigFileTest, LegacyListsInAnotherSpellingStillMigrate) {
  std::vector<std::string> spelled;
  for (const auto& ext : legacyDefaultIncludeExts()) {
    // The leading dot is cut off, so ".go" ends up as " GO ". Recognising the old list therefore
    // depends on normalising it before the comparison.
    std::string bare = ext.substr(1);
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& c : bare) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    spelled.push_back(" " + bare + " ");
  }
  WriteConfig(R"({"projects": [)" + ProjectJson("web", spelled) + "]}");
  auto loaded = Load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->config.Projects[0].IncludeExt, normalizeExts(defaultIncludeExts()));
  // An empty folder list lacks the legacy names and stays empty.
  EXPECT_EQ(loaded->config.Projects[0].ExcludeDirs, std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrova
