/*
 * Looks projects up by name in a configuration and turns a miss into one shared error. findProject
 * hands out a pointer through which the project can be changed, while projectNamed and
 * selectProjects return copies that do not depend on the configuration's lifetime.
 */
#include "service/project_selection.h"

#include "base/text.h"

namespace kestrova {
Error projectNotFound(std::string_view name) {
  return Error::Of(ErrNotFound, "project " + Quote(name) + " not found");
}

Result<ProjectConfig*> findProject(Config& cfg, std::string_view name) {
  ProjectConfig* project = cfg.ProjectByName(name);
  if (project == nullptr) return Fail(projectNotFound(name));
  return project;
}

Result<ProjectConfig> projectNamed(const Config& cfg, std::string_view name) {
  const ProjectConfig* project = cfg.ProjectByName(name);
  if (project == nullptr) return Fail(projectNotFound(name));
  return *project;
}

Result<std::vector<ProjectConfig>> selectProjects(const Config& cfg, std::string_view name) {
  // Just a truly empty name selects all; one made of spaces goes to the lookup. With no projects
  // configured the result is an empty list, not an error.
  if (name.empty()) return cfg.Projects;
  TRY_ASSIGN(ProjectConfig project, projectNamed(cfg, name));
  return std::vector<ProjectConfig>{std::move(project)};
}

}  // namespace kestrova
