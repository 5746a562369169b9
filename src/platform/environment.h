#pragma once
// The process's environment variables, in UTF-8 on every system.
#include <optional>
#include <string>

namespace kestrova::platform {

std::optional<std::string> GetEnv(const std::string& name);
// Sets `name` for this process and the programs it starts later.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

}  // namespace kestrova::platform
