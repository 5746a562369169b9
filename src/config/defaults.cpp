/*
 * Holds the built-in lists of extensions, file names and folder names, and assembles a new
 * project's settings from them. Each list is a function-local static, built on the first call and
 * then handed out by reference for the life of the process. The legacy lists are the yardstick of
 * migrateLoadedConfig: a project that still covers one of them receives the current list as well.
 * A change to a current list therefore has to be weighed against its legacy counterpart.
 */
#include "config/defaults.h"

#include <algorithm>

#include "base/text.h"

namespace kestrova {

// Timing comes from `cfg` only where it is positive, so this also works on a Config that has not
// been normalised: a ScanIntervalSeconds of 0 gives 300, and a DebounceSeconds of 0 gives 30.
ProjectSettings DefaultProjectSettings(const Config& cfg) {
  return ProjectSettings{
      .IncludeExt = DefaultIncludeExts(),
      .IncludeNames = DefaultIncludeNames(),
      .ExcludeDirs = DefaultExcludeDirs(),
      .MaxFileMB = kDefaultMaxFileMB,
      .KeepRecent = kDefaultKeepRecent,
      .ScanIntervalSecs =
          cfg.ScanIntervalSeconds > 0 ? cfg.ScanIntervalSeconds : kDefaultScanIntervalSeconds,
      .DebounceSeconds = cfg.DebounceSeconds > 0 ? cfg.DebounceSeconds : kDefaultDebounceSeconds};
}

// An extension added here reaches existing projects through migrateLoadedConfig, provided that
// they still hold all of legacyDefaultIncludeExts. Leave that older list alone when extending this
// one.
const std::vector<std::string>& defaultIncludeExts() {
  static const std::vector<std::string> kList = {
      ".go", ".ts", ".tsx", ".mts", ".cts", ".js", ".jsx", ".mjs", ".cjs", ".coffee", ".flow",
      ".vue", ".svelte", ".astro", ".aardio", ".aproj", ".al", ".ahk", ".rs", ".c", ".h", ".cpp",
      ".cc", ".cxx", ".hpp", ".hh", ".inl", ".cu", ".cuh", ".cs", ".java", ".kt", ".kts",
      ".swift", ".m", ".mm", ".py", ".pyi", ".pyx", ".pxd", ".pxi", ".pyf", ".rb", ".php",
      ".php5", ".phtml", ".phpt", ".inc", ".sh", ".bash", ".zsh", ".ps1", ".bat", ".cmd", ".tcl",
      ".sql", ".db", ".sqlite", ".sqlite3", ".db3", ".duckdb", ".realm", ".mdb", ".accdb", ".sdf",
      ".json", ".jsonc", ".json5", ".jsonl", ".env", ".yml", ".yaml", ".toml", ".xml", ".ini",
      ".cfg", ".config", ".properties", ".editorconfig", ".gitignore", ".gitattributes",
      ".eslintrc", ".eslintignore", ".prettierignore", ".babelrc", ".jshintrc", ".npmignore",
      ".conf", ".service", ".example", ".local", ".npmrc", ".nvmrc", ".pc", ".lock", ".map",
      ".mdx", ".md", ".rst", ".htm", ".html", ".css", ".sass", ".scss", ".less", ".wxml",
      ".wxss", ".ftl", ".tpl", ".proto", ".graphql", ".gql", ".sum", ".cmake", ".gyp", ".gypi",
      ".tf", ".tfvars", ".f", ".f90", ".wxs"};
  return kList;
}

// legacyDefaultExcludeDirs is computed from this list, so a name added here must also go into
// `added` there. Otherwise it counts as an earlier default, and projects stored without it fail
// the containment test and get none of the newer names.
const std::vector<std::string>& defaultExcludeDirs() {
  static const std::vector<std::string> kList = {
      ".git", ".hg", ".svn", ".idea", ".vscode", ".vs", ".cache", ".gradle", ".terraform",
      ".pytest_cache", ".mypy_cache", ".venv", "venv", "__pycache__", "node_modules", "runtime",
      ".runtime", ".tmp", ".temp", ".nuxt", ".output", ".tmp*", ".claude", ".codex-logs",
      ".vite", ".next", ".svelte-kit", "logs", "dist", "build", "target", "bin", "obj", "out",
      "debug", "release", "coverage", "temp", "tmp", "artifacts", "backup"};
  return kList;
}

// Files that build, package, describe or configure a project and carry no extension of the list
// (or none at all). Never a file that usually holds a secret.
const std::vector<std::string>& defaultIncludeNames() {
  // ProjectConfig::Normalize compares a project's own names with this list after sorting and
  // dropping duplicates, so the order here is free. Letter case is not: a stored "makefile" does
  // not equal "Makefile", and such a list stays with the project as its own.
  static const std::vector<std::string> kList = {
      // Build and container files.
      "Makefile", "GNUmakefile", "Makefile.am", "configure.ac", "CMakeLists.txt", "meson.build",
      "meson_options.txt", "SConstruct", "BUILD", "BUILD.bazel", "WORKSPACE", "MODULE.bazel",
      "build.gradle", "settings.gradle", "gradlew", "mvnw", "Justfile", "Dockerfile",
      "Containerfile", "Jenkinsfile", "Vagrantfile", "Procfile",
      // Package manifests of languages whose files have no listed extension.
      "go.mod", "go.work", "Gemfile", "Rakefile", "Podfile", "Pipfile", "requirements.txt",
      "requirements-dev.txt", "constraints.txt", "MANIFEST.in",
      // What describes the project.
      "LICENSE", "LICENCE", "LICENSE.txt", "COPYING", "NOTICE", "AUTHORS", "CODEOWNERS",
      "README", "README.txt", "CHANGELOG",
      // Tool settings named by a dot alone.
      ".gitignore", ".gitattributes", ".gitmodules", ".mailmap", ".editorconfig", ".dockerignore",
      ".clang-format", ".clang-tidy", ".node-version", ".python-version", ".ruby-version",
      ".tool-versions"};
  return kList;
}

// Written out in full, unlike the folder list below, and used only as a condition. Each entry
// added here makes the condition stricter: a project without ".lock" still qualifies for the newer
// extensions, one without ".go" does not.
const std::vector<std::string>& legacyDefaultIncludeExts() {
  static const std::vector<std::string> kList = {
      ".go", ".ts", ".tsx", ".js", ".jsx", ".mjs", ".cjs", ".vue", ".svelte", ".rs", ".c", ".h",
      ".cpp", ".cc", ".cxx", ".hpp", ".hh", ".cs", ".java", ".kt", ".kts", ".swift", ".m", ".mm",
      ".py", ".rb", ".php", ".sh", ".bash", ".zsh", ".ps1", ".bat", ".cmd", ".sql", ".db",
      ".sqlite", ".sqlite3", ".db3", ".duckdb", ".realm", ".mdb", ".accdb", ".sdf", ".json",
      ".yml", ".yaml", ".toml", ".xml", ".ini", ".cfg", ".md", ".html", ".css", ".scss", ".less",
      ".proto", ".graphql", ".gql", ".sum", ".tf", ".tfvars"};
  return kList;
}

const std::vector<std::string>& legacyDefaultExcludeDirs() {
  // The current list without the names added since.
  static const std::vector<std::string> kList = [] {
    const std::vector<std::string> added = {".tmp*", ".claude", ".codex-logs", ".vite", ".next",
                                            ".svelte-kit"};
    std::vector<std::string> list;
    for (const auto& name : defaultExcludeDirs()) {
      // The comparison is exact, so a name in `added` must be spelt as in defaultExcludeDirs; with
      // another spelling the name would stay in the legacy list.
      if (std::find(added.begin(), added.end(), name) == added.end()) list.push_back(name);
    }
    return list;
  }();
  return kList;
}

// These three return copies that a project can change freely, while the lower-case functions give
// read-only access to the shared lists.
std::vector<std::string> DefaultIncludeExts() { return defaultIncludeExts(); }
std::vector<std::string> DefaultExcludeDirs() { return defaultExcludeDirs(); }
std::vector<std::string> DefaultIncludeNames() { return defaultIncludeNames(); }

}  // namespace kestrova
