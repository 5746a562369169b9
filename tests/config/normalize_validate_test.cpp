/*
 * Checks how a settings record is brought into its settled form and then judged. Normalize on the
 * whole record fills its own gaps first and then hands its values down to the projects, which
 * trim, clean and default their fields. Validate changes nothing and stops at the first broken
 * rule, whose message it returns. Lookup by name hands out pointers into the project list. The two
 * helpers build records that pass validation, so a test breaks just the fields it is about.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "config/config.h"
#include "config/defaults.h"

namespace kestrova {
namespace {

// Sets the four fields Validate insists on and leaves limits and times at their initial values.
// The paths are built from p.Name because name has been moved from by then.
ProjectConfig ValidProject(std::string name) {
  ProjectConfig p;
  p.Name = std::move(name);
  p.Root = "/src/" + p.Name;
  p.BackupDir = "/backups/" + p.Name;
  p.IncludeExt = {".go"};
  return p;
}

// 12 and 600 differ from the built-in 30 and 300, so a test can tell an inherited value from a
// default.
Config GlobalSettings() {
  Config cfg;
  cfg.BackupRoot = "/backups";
  cfg.DebounceSeconds = 12;
  cfg.ScanIntervalSeconds = 600;
  return cfg;
}

// BackupRoot on a project is a working copy that Normalize fills in, cleaned from "/backups/./" to
// "/backups". Two projects that differ in it alone must encode alike, or the global root would end
// up in the project's own settings.
TEST(NormalizeTest, ProjectsLearnTheBackupRootWithoutStoringIt) {
  Config cfg = GlobalSettings();
  cfg.BackupRoot = "/backups/./";
  cfg.Projects = {ValidProject("web")};
  cfg.Normalize();
  EXPECT_EQ(cfg.Projects[0].BackupRoot, "/backups");
  ProjectConfig unaware = cfg.Projects[0];
  unaware.BackupRoot.clear();
  EXPECT_EQ(EncodeProjectConfig(cfg.Projects[0]), EncodeProjectConfig(unaware));
}

// Zero and negative numbers count as not set. MaxFileMB and KeepRecent then fall back to fixed
// defaults, while both times come from the global record: a debounce of -4 becomes 12. Positive
// values are kept.
TEST(NormalizeTest, ProjectLimitsFallBackToDefaultsAndGlobalValues) {
  const Config cfg = GlobalSettings();
  ProjectConfig p = ValidProject("web");
  p.MaxFileMB = 0;
  p.KeepRecent = -1;
  p.Normalize(cfg);
  EXPECT_EQ(p.MaxFileMB, 50);
  EXPECT_EQ(p.KeepRecent, 200);
  EXPECT_EQ(p.ScanIntervalSecs, 600);
  EXPECT_EQ(p.DebounceSeconds, 12);

  ProjectConfig own = ValidProject("api");
  own.MaxFileMB = 5;
  own.KeepRecent = 3;
  own.ScanIntervalSecs = 60;
  own.DebounceSeconds = -4;
  own.Normalize(cfg);
  EXPECT_EQ(own.MaxFileMB, 5);
  EXPECT_EQ(own.KeepRecent, 3);
  EXPECT_EQ(own.ScanIntervalSecs, 60);
  EXPECT_EQ(own.DebounceSeconds, 12);
}

// An empty backup folder is derived from the global root and the sanitised name, so "My App: Web"
// gives "/backups/my-app--web" while the name keeps its case and spaces. A blank root stays empty
// and does not turn into ".", which lets Validate report it.
TEST(NormalizeTest, NamesAndPathsAreTrimmedAndCleaned) {
  const Config cfg = GlobalSettings();
  struct Case {
    std::string name, root, backupDir;
    std::string wantName, wantRoot, wantBackupDir;
  };
  const Case cases[] = {
      {"  My App: Web ", " /src/a/../app/ ", "", "My App: Web", "/src/app", "/backups/my-app--web"},
      {"web", "/src//web/.", " /elsewhere/web/ ", "web", "/src/web", "/elsewhere/web"},
      {"web", "   ", "", "web", "", "/backups/web"},
      {"  ", "/src", "", "", "/src", ""},  // no name, no default backup folder
      {"..", "/src", "", "..", "/src", "/backups/--"},
  };
  for (const auto& c : cases) {
    ProjectConfig p;
    p.Name = c.name;
    p.Root = c.root;
    p.BackupDir = c.backupDir;
    p.Normalize(cfg);
    EXPECT_EQ(p.Name, c.wantName) << c.name;
    EXPECT_EQ(p.Root, c.wantRoot) << c.root;
    EXPECT_EQ(p.BackupDir, c.wantBackupDir) << c.name;
  }
}

// Pinned snapshots are the one list here that is not sorted: " a " is trimmed, "B" is dropped as a
// repeat of "b", and the rest stay in the order given.
TEST(NormalizeTest, ListsTakeTheirStoredForm) {
  ProjectConfig p = ValidProject("web");
  p.IncludeExt = {"GO", " .Ts ", "go"};
  p.ExcludeDirs = {"Node_Modules", "dist", "DIST"};
  p.ExcludeFileGlobs = {"z*.tmp", "Foo*.log", "foo*.LOG"};
  p.PinnedSnapshots = {"b", " a ", "B"};
  p.Normalize(GlobalSettings());
  EXPECT_EQ(p.IncludeExt, (std::vector<std::string>{".go", ".ts"}));
  EXPECT_EQ(p.ExcludeDirs, (std::vector<std::string>{"dist", "node_modules"}));
  EXPECT_EQ(p.ExcludeFileGlobs, (std::vector<std::string>{"Foo*.log", "z*.tmp"}));
  EXPECT_EQ(p.PinnedSnapshots, (std::vector<std::string>{"b", "a"}));
}

// An absent name list and an empty one are different settings. No value stands for the defaults,
// and a list equal to the defaults is turned back into no value, whereas an empty list is kept as
// given.
TEST(NormalizeTest, NameListIsNoneForTheDefaults) {
  ProjectConfig absent = ValidProject("web");
  absent.Normalize(GlobalSettings());
  EXPECT_FALSE(absent.IncludeNames.has_value());
  // The default list given in another order and letter case is the default.
  ProjectConfig defaults = ValidProject("web");
  defaults.IncludeNames = DefaultIncludeNames();
  std::reverse(defaults.IncludeNames->begin(), defaults.IncludeNames->end());
  defaults.Normalize(GlobalSettings());
  EXPECT_FALSE(defaults.IncludeNames.has_value());

  ProjectConfig given = ValidProject("web");
  given.IncludeNames = std::vector<std::string>{" Makefile ", "makefile", "", "Dockerfile"};
  given.Normalize(GlobalSettings());
  EXPECT_EQ(given.IncludeNames, (std::vector<std::string>{"Dockerfile", "Makefile"}));

  ProjectConfig none = ValidProject("web");
  none.IncludeNames = std::vector<std::string>{};
  none.Normalize(GlobalSettings());
  // An optional without a value never equals a vector, so this also proves that the empty list was
  // not dropped.
  EXPECT_EQ(none.IncludeNames, std::vector<std::string>{});
}

// The global values must settle before the projects read them: the project receives 30, 300 and a
// folder under the default root although the test sets none of these.
TEST(NormalizeTest, ProjectsInheritTheSettledGlobalValues) {
  Config cfg;
  cfg.Projects = {ValidProject("web")};
  cfg.Projects[0].BackupDir.clear();
  cfg.Normalize();
  EXPECT_EQ(cfg.BackupRoot, DefaultBackupRoot());
  EXPECT_EQ(cfg.DebounceSeconds, 30);
  EXPECT_EQ(cfg.ScanIntervalSeconds, 300);
  EXPECT_EQ(cfg.Projects[0].DebounceSeconds, 30);
  EXPECT_EQ(cfg.Projects[0].ScanIntervalSecs, 300);
  EXPECT_EQ(cfg.Projects[0].BackupDir, DefaultBackupRoot() + "/web");

  Config kept = GlobalSettings();
  kept.BackupRoot = " /b/../c ";  // a non-empty root is taken as written
  kept.Normalize();
  EXPECT_EQ(kept.BackupRoot, " /b/../c ");
  EXPECT_EQ(kept.DebounceSeconds, 12);
}

// The backup root is checked before the projects. Each project is then taken in list order through
// name, root, include_ext and backup_dir, and last through the search for an earlier project of
// the same name. Several inputs break two rules at once to prove that order. A repeat is found
// regardless of case and reported in its later spelling, "web" after "Web".
TEST(ValidateTest, FirstFailingRuleIsReported) {
  struct Case {
    std::string label;
    Config cfg;
    std::string message;  // empty: valid
  };
  auto with = [](std::vector<ProjectConfig> projects) {
    Config cfg = GlobalSettings();
    cfg.Projects = std::move(projects);
    return cfg;
  };
  ProjectConfig noName = ValidProject("");
  ProjectConfig noRoot = ValidProject("web");
  noRoot.Root.clear();
  noRoot.IncludeExt.clear();
  ProjectConfig noExts = ValidProject("web");
  noExts.IncludeExt.clear();
  noExts.BackupDir.clear();
  ProjectConfig noBackupDir = ValidProject("web");
  noBackupDir.BackupDir.clear();
  // Quotes and line feeds in a name must come out escaped so that the message stays on one line;
  // the Chinese characters pass through unchanged.
  ProjectConfig oddName = ValidProject("项目 \"x\"\n");
  oddName.Root.clear();
  Config noBackupRoot = with({noName});
  noBackupRoot.BackupRoot.clear();
  Config compact = with({});
  compact.NewProjectFormat = 2;
  Config unknownFormat = with({});
  unknownFormat.NewProjectFormat = 3;

  const Case cases[] = {
      {"valid", with({ValidProject("web"), ValidProject("api")}), ""},
      {"no projects", with({}), ""},
      {"format 2 for new projects", compact, ""},
      {"an unknown format for new projects", unknownFormat,
       "new_project_format must be 1 or 2, not 3"},
      {"backup root first", noBackupRoot, "backup_root is required"},
      {"name", with({noName}), R"(project "": name is required)"},
      {"root", with({noRoot}), R"(project "web": root is required)"},
      {"include_ext", with({noExts}), R"(project "web": include_ext is required)"},
      {"backup_dir", with({noBackupDir}), R"(project "web": backup_dir is required)"},
      {"quoted name", with({oddName}), R"(project "项目 \"x\"\n": root is required)"},
      {"duplicate", with({ValidProject("Web"), ValidProject("api"), ValidProject("web")}),
       "duplicate project name: web"},
      {"duplicate before a later rule",
       with({ValidProject("Web"), ValidProject("WEB"), noName}), "duplicate project name: WEB"},
      {"rule before a later duplicate", with({ValidProject("web"), noRoot}),
       R"(project "web": root is required)"},
  };
  for (const auto& c : cases) {
    const Status status = c.cfg.Validate();
    if (c.message.empty()) {
      // The streamed text is evaluated just when the assertion fails, so error() is not called on
      // a valid status.
      EXPECT_TRUE(status) << c.label << ": " << status.error().Message();
    } else {
      ASSERT_FALSE(status) << c.label;
      EXPECT_EQ(status.error().Message(), c.message) << c.label;
    }
  }
}

// 2^43 MiB is 2^63 bytes, one more than a signed 64-bit number can hold, so 2^43 - 1 is the
// largest size limit accepted. Times stop at 3153600000 seconds, which is 100 * 365 * 86400.
TEST(ValidateTest, SettingsThatWouldWrapAroundAreRefused) {
  struct Case {
    std::string label;
    std::function<void(Config&)> change;
    std::string message;  // empty: valid
  };
  // Turns a change to one project into a change to the whole record, so one table serves both
  // levels. The change is captured by value because the returned lambda outlives the parameter.
  const auto project = [](std::function<void(ProjectConfig&)> change) {
    return [change](Config& cfg) { change(cfg.Projects[0]); };
  };
  const Case cases[] = {
      {"largest size limit",
       project([](ProjectConfig& p) { p.MaxFileMB = (int64_t{1} << 43) - 1; }), ""},
      {"size limit of 2^43 MiB",
       project([](ProjectConfig& p) { p.MaxFileMB = int64_t{1} << 43; }),
       R"(project "web": max_file_mb must be at most 8796093022207, not 8796093022208)"},
      {"a hundred years", project([](ProjectConfig& p) { p.ScanIntervalSecs = 3153600000; }), ""},
      {"project scan interval",
       project([](ProjectConfig& p) { p.ScanIntervalSecs = 3153600001; }),
       R"(project "web": scan_interval_seconds must be at most 3153600000, not 3153600001)"},
      {"project debounce", project([](ProjectConfig& p) { p.DebounceSeconds = INT64_MAX; }),
       R"(project "web": debounce_seconds must be at most 3153600000, not 9223372036854775807)"},
      {"global scan interval", [](Config& cfg) { cfg.ScanIntervalSeconds = 9300000000; },
       "scan_interval_seconds must be at most 3153600000, not 9300000000"},
      {"global debounce", [](Config& cfg) { cfg.DebounceSeconds = 9300000000; },
       "debounce_seconds must be at most 3153600000, not 9300000000"},
  };
  for (const auto& c : cases) {
    Config cfg = GlobalSettings();
    cfg.Projects = {ValidProject("web")};
    c.change(cfg);
    const Status status = cfg.Validate();
    if (c.message.empty()) {
      EXPECT_TRUE(status) << c.label << ": " << status.error().Message();
    } else {
      ASSERT_FALSE(status) << c.label;
      EXPECT_EQ(status.error().Message(), c.message) << c.label;
    }
  }
}

// The prefix with the project's name is added by the check of the whole record; the project's own
// check returns the rule alone.
TEST(ValidateTest, ProjectRuleMessagesAreBare) {
  ProjectConfig p = ValidProject("web");
  EXPECT_TRUE(p.Validate());
  p.IncludeExt.clear();
  ASSERT_FALSE(p.Validate());
  EXPECT_EQ(p.Validate().error().Message(), "include_ext is required");
}

// The result points into cfg.Projects, so a change through it alters the record, and growing that
// vector can leave the pointer dangling. The full name must match: "we" finds nothing.
TEST(ProjectByNameTest, MatchesWithoutCaseAndRefersIntoTheRecord) {
  Config cfg = GlobalSettings();
  cfg.Projects = {ValidProject("Web"), ValidProject("web"), ValidProject("Äpp")};
  ProjectConfig* found = cfg.ProjectByName("WEB");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &cfg.Projects[0]);  // the first match in list order
  found->Paused = true;
  EXPECT_TRUE(cfg.Projects[0].Paused);
  EXPECT_EQ(cfg.ProjectByName("Äpp"), &cfg.Projects[2]);
  EXPECT_EQ(cfg.ProjectByName("äpp"), nullptr);  // folding is ASCII only
  EXPECT_EQ(cfg.ProjectByName("we"), nullptr);
  EXPECT_EQ(cfg.ProjectByName(""), nullptr);
  const Config& constCfg = cfg;
  EXPECT_EQ(constCfg.ProjectByName("wEb"), &cfg.Projects[0]);
}

}  // namespace
}  // namespace kestrova
