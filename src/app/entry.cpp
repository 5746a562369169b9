/*
 * Maps an empty argument list to exit status 0, others to 1.
 */
#include "app/entry.h"

namespace kestrova {

int RunEntry(const std::vector<std::string>& args) { return args.empty() ? 0 : 1; }

}  // namespace kestrova
