#pragma once
// The two self-update modes that a running program starts to replace itself.

#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova {

Status RunUpdateMode(const std::vector<std::string>& args);
Status RunUpdatedMode(const std::vector<std::string>& args);

}  // namespace kestrova
