#pragma once
// Finding the projects an operation works on, by name without regard to letter case.

#include <string_view>
#include <vector>

#include "base/error.h"
#include "config/config.h"

namespace kestrova {

// "project %q not found".
Error projectNotFound(std::string_view name);

// The first project of that name, or "project %q not found".
Result<ProjectConfig*> findProject(Config& cfg, std::string_view name);
Result<ProjectConfig> projectNamed(const Config& cfg, std::string_view name);

// Every project in configuration order for an empty name, else the one of that name.
Result<std::vector<ProjectConfig>> selectProjects(const Config& cfg, std::string_view name);

}  // namespace kestrova
