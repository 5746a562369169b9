/*
 * Checks the configuration's JSON text alone, encoding and decoding in memory without a file. The
 * encoder is held to exact bytes: key order, indentation, escaping and which empty values are left
 * out. The decoder lays a text over a base record, so a key absent at the top level keeps the
 * base's value. Neither side normalises or validates, which is why odd values such as a negative
 * interval pass through unchanged.
 */
#include <gtest/gtest.h>

#include "config/config.h"

namespace kestrova {
namespace {

// Fills the optional keys too, so that none is left out of the text. The quotes in the name and
// the backslash in the root need escaping, and the interval of -5 must be written as it stands.
ProjectConfig FullProject() {
  ProjectConfig p;
  p.Name = "Web \"App\"";
  p.Root = R"(/src/web\app)";
  p.BackupDir = "/backups/web";
  p.IncludeExt = {".go", ".ts"};
  p.IncludeNames = std::vector<std::string>{"Makefile"};
  p.FollowGitignore = true;
  p.ExcludeDirs = {"node_modules"};
  p.ExcludeFileGlobs = {"*.log"};
  p.MaxFileMB = 50;
  p.FollowSymlinks = true;
  p.Paused = true;
  p.KeepRecent = 200;
  p.PinnedSnapshots = {"20250309-081530.042"};
  p.ScanIntervalSecs = 300;
  p.DebounceSeconds = -5;
  return p;
}

TEST(ConfigJsonTest, ProjectWritesEveryKeyInOrder) {
  // Quotes and the backslash gain a backslash in the JSON, while forward slashes stay plain. The
  // test's own literals escape these once more, so four backslashes here are two in the text.
  EXPECT_EQ(EncodeProjectConfig(FullProject()),
            "{\n"
            "  \"name\": \"Web \\\"App\\\"\",\n"
            "  \"root\": \"/src/web\\\\app\",\n"
            "  \"backup_dir\": \"/backups/web\",\n"
            "  \"include_ext\": [\n"
            "    \".go\",\n"
            "    \".ts\"\n"
            "  ],\n"
            "  \"include_names\": [\n"
            "    \"Makefile\"\n"
            "  ],\n"
            "  \"follow_gitignore\": true,\n"
            "  \"exclude_dirs\": [\n"
            "    \"node_modules\"\n"
            "  ],\n"
            "  \"exclude_file_globs\": [\n"
            "    \"*.log\"\n"
            "  ],\n"
            "  \"max_file_mb\": 50,\n"
            "  \"follow_symlinks\": true,\n"
            "  \"paused\": true,\n"
            "  \"keep_recent\": 200,\n"
            "  \"pinned_snapshots\": [\n"
            "    \"20250309-081530.042\"\n"
            "  ],\n"
            "  \"scan_interval_seconds\": 300,\n"
            "  \"debounce_seconds\": -5\n"
            "}");
}

TEST(ConfigJsonTest, ProjectOmitsEmptyListsFalseFlagsAndZeroIntervals) {
  ProjectConfig p;
  p.Name = "项目";
  p.Root = "/src/项目";
  EXPECT_EQ(EncodeProjectConfig(p),
            "{\n"
            "  \"name\": \"项目\",\n"
            "  \"root\": \"/src/项目\",\n"
            "  \"include_ext\": [],\n"
            "  \"max_file_mb\": 0,\n"
            "  \"follow_symlinks\": false,\n"
            "  \"keep_recent\": 0\n"
            "}");
}

// Files of older versions have no name list: it reads as none, which stands for the default
// list; an empty list written means no names at all.
TEST(ConfigJsonTest, NameListAbsentOrEmptyStaysTellable) {
  // The text also lacks follow_gitignore, which reads as false.
  const std::string older = R"({"projects": [{"name": "a", "root": "/a", "include_ext": [".go"]}]})";
  auto decoded = DecodeConfig(older, Config{});
  ASSERT_TRUE(decoded) << decoded.error().Message();
  EXPECT_FALSE(decoded->Projects.at(0).IncludeNames.has_value());
  EXPECT_FALSE(decoded->Projects.at(0).FollowGitignore);

  ProjectConfig none;
  // An optional that holds an empty list differs from one that holds nothing. The encoder must
  // write this empty list, unlike exclude_dirs or pinned_snapshots, or the difference is lost on
  // the way back.
  none.IncludeNames = std::vector<std::string>{};
  Config cfg;
  cfg.Projects = {none};
  auto again = DecodeConfig(EncodeConfig(cfg), Config{});
  ASSERT_TRUE(again) << again.error().Message();
  ASSERT_TRUE(again->Projects.at(0).IncludeNames.has_value());
  EXPECT_TRUE(again->Projects.at(0).IncludeNames->empty());
}

TEST(ConfigJsonTest, ConfigNestsTheStandaloneProjectText) {
  Config cfg;
  cfg.BackupRoot = "/backups";
  cfg.DebounceSeconds = 30;
  cfg.ScanIntervalSeconds = 300;
  // Two projects are needed to check the comma and line break between entries.
  cfg.Projects = {FullProject(), FullProject()};
  cfg.Projects[1].Name = "second";

  std::string nested;
  for (const auto& project : cfg.Projects) {
    // Each line of the standalone text, two levels deeper.
    std::string text = EncodeProjectConfig(project);
    // Only line feeds trigger an indent inside the loop, so the first line gets its four spaces
    // here. The standalone text ends without a line feed, so no stray spaces follow the closing
    // brace.
    std::string indented = "    ";
    for (const char c : text) {
      indented += c;
      if (c == '\n') indented += "    ";
    }
    // The separator goes before each project but the first, which leaves no comma after the last.
    if (!nested.empty()) nested += ",\n";
    nested += indented;
  }
  EXPECT_EQ(EncodeConfig(cfg),
            "{\n"
            "  \"backup_root\": \"/backups\",\n"
            "  \"debounce_seconds\": 30,\n"
            "  \"scan_interval_seconds\": 300,\n"
            "  \"minimize_to_tray_on_close\": false,\n"
            "  \"resume_watching_on_launch\": false,\n"
            "  \"projects\": [\n" +
                nested +
                "\n"
                "  ]\n"
                "}");
}

TEST(ConfigJsonTest, GlobalFlagsAndEmptyProjectList) {
  Config cfg;
  cfg.BackupRoot = "/b";
  cfg.MinimizeToTrayOnClose = true;
  cfg.StartOnBoot = true;
  // Of the three global flags, only start_on_boot is left out when false; the other two are
  // written either way. An empty project list stays on one line as [].
  EXPECT_EQ(EncodeConfig(cfg),
            "{\n"
            "  \"backup_root\": \"/b\",\n"
            "  \"debounce_seconds\": 0,\n"
            "  \"scan_interval_seconds\": 0,\n"
            "  \"minimize_to_tray_on_close\": true,\n"
            "  \"start_on_boot\": true,\n"
            "  \"resume_watching_on_launch\": false,\n"
            "  \"projects\": []\n"
            "}");
}

TEST(ConfigJsonTest, DecodeRestoresWhatEncodeWrote) {
  Config cfg;
  cfg.BackupRoot = "/backups";
  cfg.DebounceSeconds = 7;
  cfg.ScanIntervalSeconds = 9;
  cfg.MinimizeToTrayOnClose = true;
  cfg.StartOnBoot = true;
  cfg.ResumeWatchingOnLaunch = true;
  // The bare second project checks the keys the encoder omits: their absence must decode to the
  // same default values.
  cfg.Projects = {FullProject(), ProjectConfig{}};
  // Decoding over a bare Config, not over Default(), means that a value lost in the text cannot be
  // supplied by the base.
  auto decoded = DecodeConfig(EncodeConfig(cfg), Config{});
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(*decoded, cfg);
}

TEST(ConfigJsonTest, DecodeMatchesKeysWithoutCaseAndKeepsAbsentValues) {
  Config base = Default();
  base.BackupRoot = "/base";
  base.Projects = {FullProject()};
  // Unknown keys, "theme" at the top and "future" in a project, are skipped whatever they hold.
  // The null entry still counts as a project.
  auto decoded = DecodeConfig(R"({
      "Backup_Root": "/from/file",
      "DEBOUNCE_SECONDS": 45,
      "theme": {"dark": true},
      "projects": [{"NAME": "web", "Include_Ext": ["go"], "future": [1, 2]}, null]
    })",
                              base);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(decoded->BackupRoot, "/from/file");
  EXPECT_EQ(decoded->DebounceSeconds, 45);
  // This value and the two flags below are not in the text; they come from Default() through the
  // base.
  EXPECT_EQ(decoded->ScanIntervalSeconds, 300);
  EXPECT_TRUE(decoded->MinimizeToTrayOnClose);
  EXPECT_TRUE(decoded->ResumeWatchingOnLaunch);
  // The file's list replaces the list; its entries start bare, not from earlier entries.
  ASSERT_EQ(decoded->Projects.size(), 2u);
  ProjectConfig want;
  want.Name = "web";
  // The extension keeps its bare spelling, since adding the dot is left to the normalising done on
  // load.
  want.IncludeExt = {"go"};
  EXPECT_EQ(decoded->Projects[0], want);
  EXPECT_EQ(decoded->Projects[1], ProjectConfig{});

  // A null list is not treated like an absent key: it empties the list although the base holds a
  // project.
  auto nullProjects = DecodeConfig(R"({"projects": null})", base);
  ASSERT_TRUE(nullProjects.has_value());
  EXPECT_TRUE(nullProjects->Projects.empty());
}

TEST(ConfigJsonTest, DecodeRejectsWrongTypes) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The messages carry no "parse config: " here, as that context is added on load. A list of the
  // wrong type is named by its own key, a wrong entry in projects by the list's name, and 1.5 is
  // refused for an integer field instead of being rounded.
  const Case cases[] = {
      {R"({"debounce_seconds": "30"})",
       R"(cannot unmarshal string into field "debounce_seconds" of type int64)"},
      {R"({"start_on_boot": "yes"})",
       R"(cannot unmarshal string into field "start_on_boot" of type bool)"},
      {R"({"projects": {}})", R"(cannot unmarshal object into field "projects" of type array)"},
      {R"({"projects": ["web"]})",
       R"(cannot unmarshal string into field "projects" of type object)"},
      {R"({"projects": [{"max_file_mb": 1.5}]})",
       R"(cannot unmarshal number into field "projects.max_file_mb" of type int64)"},
      {R"({"projects": [{"include_ext": [".go", null]}]})",
       ""},  // a null entry reads as an empty text
      {R"({"projects": [{"include_ext": ".go"}]})",
       R"(cannot unmarshal string into field "projects.include_ext" of type array)"},
      {"[]", R"(cannot unmarshal array into field "config" of type object)"},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeConfig(c.text, Config{});
    // An empty message marks a text that must decode, so the loop moves on before the checks that
    // expect an error.
    if (c.message.empty()) {
      EXPECT_TRUE(decoded.has_value()) << c.text;
      continue;
    }
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error().Message(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace kestrova
