#pragma once
// Why one path of a project is, or is not, in its versions: the decision a scan would make,
// with the rule behind it.

#include <optional>
#include <string_view>

#include "base/error.h"
#include "project/rules.h"
#include "scan/file_selector.h"
#include "scan/selection.h"

namespace kestrova {

class PathExplainer {
 public:
  // Reads git's rules once when the project follows them; keeps its own copy of `rules`.
  static Result<PathExplainer> Open(const Rules& rules);

  // `relPath`: below the project's root, "/"-separated, cleaned. The folders above it are
  // decided first, as the scan meets them. Fails with ErrNotFound when nothing is there.
  Result<SelectionDecision> Explain(std::string_view relPath) const;

 private:
  PathExplainer(Rules rules, std::optional<git::IgnoreRules> git)
      : rules_(std::move(rules)), git_(std::move(git)) {}

  Result<SelectionDecision> explainEntry(std::string_view relPath, std::string_view name) const;
  SelectionDecision withDetail(FileSelector& selector, SelectionReason reason,
                               std::string_view relPath, std::string_view name, bool isDir) const;

  Rules rules_;
  std::optional<git::IgnoreRules> git_;
};

}  // namespace kestrova
