// The rules of a project as a person checks them: a preview of what they take, why a path is or
// is not backed up, and leaving out files named one by one.

#include <fmt/format.h>

#include <algorithm>

#include "platform/path.h"
#include "base/text.h"
#include "project/rules.h"
#include "scan/explain.h"
#include "scan/file_selector.h"
#include "service/error_kinds.h"
#include "service/project_checks.h"
#include "service/project_paths.h"
#include "service/project_selection.h"
#include "service/service_impl.h"

namespace kestrova {
namespace {

// The project a draft would become, normalised as a saved one is, so its backup folder is
// kept out of the scan as it would be.
Result<ProjectConfig> draftProject(const RulesDraft& draft) {
  TRY_ASSIGN(LoadedConfig loaded, Load());
  ProjectConfig project;
  static_cast<ProjectSettings&>(project) = draft.Settings;
  const std::vector<std::string> folders = CleanStrings(project.ExcludeDirs);
  cleanNewProjectLists(project);
  if (draft.Edit) project.ExcludeDirs = folders;
  project.Name = "preview";
  TRY_ASSIGN(project.Root, checkedProjectRoot(draft.Root, loaded.config.BackupRoot));
  project.Normalize(loaded.config);
  return project;
}

Result<std::vector<PathExplanation>> explainAll(const ProjectConfig& project,
                                                const std::vector<std::string>& paths) {
  const Rules rules = FromConfig(project);
  TRY_ASSIGN(const PathExplainer explainer, PathExplainer::Open(rules));
  std::vector<PathExplanation> answers;
  for (const std::string& given : paths) {
    PathExplanation& answer = answers.emplace_back();
    answer.Path = given;
    auto decided = [&]() -> Result<SelectionDecision> {
      TRY_ASSIGN(answer.Path, resolveProjectPath(rules.Root, given, {}));
      return explainer.Explain(answer.Path);
    }();
    if (decided) {
      answer.Description = DescribeSelection(*decided, rules);
      answer.Decision = std::move(*decided);
    } else {
      answer.Description = decided.error().Message();
      answer.ErrorKind = std::string(KindName(KindOf(decided.error())));
    }
  }
  return answers;
}

// A pattern that matches the path alone: the wildcard characters in it match themselves only
// through a one-character class.
std::string literalPattern(std::string_view relPath) {
  std::string pattern;
  for (const char c : relPath) {
    if (c == '*' || c == '?' || c == '[') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace

Result<RulesPreview> Service::PreviewRules(const RulesDraft& draft) {
  impl->callObserver("PreviewRules");
  TRY_ASSIGN(const ProjectConfig project, draftProject(draft));
  return kestrova::PreviewRules(FromConfig(project));
}

Result<std::vector<PathExplanation>> Service::ExplainPaths(std::string_view name,
                                                           const std::vector<std::string>& paths) {
  impl->callObserver("ExplainPaths");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  const ProjectConfig* project = loaded.config.ProjectByName(name);
  if (project == nullptr) return Fail(projectNotFound(name));
  return explainAll(*project, paths);
}

Result<std::vector<PathExplanation>> Service::ExplainDraftPaths(
    const RulesDraft& draft, const std::vector<std::string>& paths) {
  impl->callObserver("ExplainDraftPaths");
  TRY_ASSIGN(const ProjectConfig project, draftProject(draft));
  return explainAll(project, paths);
}

Result<std::vector<std::string>> Service::ExcludeFiles(std::string_view name,
                                                       const std::vector<std::string>& relPaths) {
  impl->callObserver("ExcludeFiles");
  const std::lock_guard configLock(impl->configMu);
  TRY_ASSIGN(LoadedConfig loaded, Load());
  ProjectConfig* project = loaded.config.ProjectByName(name);
  if (project == nullptr) return Fail(projectNotFound(name));
  std::vector<std::string> added;
  for (const std::string& given : relPaths) {
    TRY_ASSIGN(const std::string rel, resolveProjectPath(project->Root, given, {}));
    std::string pattern = literalPattern(rel);
    auto& globs = project->ExcludeFileGlobs;
    if (std::find(globs.begin(), globs.end(), pattern) != globs.end()) continue;
    globs.push_back(pattern);
    added.push_back(std::move(pattern));
  }
  if (added.empty()) return added;
  TRY(Save(loaded.config));
  // What is left out now is no longer a secret of the backups.
  TRY_ASSIGN(LoadedAppState state, kestrova::LoadAppState());
  std::vector<std::string>& secrets = state.state.Projects[project->Name].PossibleSecrets;
  const Rules rules = FromConfig(*project);
  FileSelector selector(rules, nullptr);
  std::erase_if(secrets, [&](const std::string& secret) {
    return selector.MatchesExcludeGlobs(secret, path::Base(secret));
  });
  TRY(SaveAppState(state.state));
  impl->runtime.notify();
  return added;
}

}  // namespace kestrova
