/*
 * Answers for a single path what a scan would decide, by repeating the scan's checks without
 * walking the tree. Explain runs the folder rules on the parents, top first, and the first one
 * that would not be entered is the answer; otherwise explainEntry looks up the entry itself on
 * disk. Both build a FileSelector over the rules and git data held here, and withDetail adds the
 * rule behind its reason. The order of the checks must follow ProjectScanner, or the answer would
 * differ from the scan.
 */
#include "scan/explain.h"

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "scan/scanner.h"

namespace kestrova {

Result<PathExplainer> PathExplainer::Open(const Rules& rules) {
  TRY_ASSIGN(std::optional<git::IgnoreRules> git, OpenIgnoreRules(rules));
  return PathExplainer(rules, std::move(git));
}

// The selector has no text for kGitIgnored, so git is asked for the rule that decided. Call this
// straight after the classification and with the same selector: for kPattern the detail comes from
// the glob index which that call stored.
SelectionDecision PathExplainer::withDetail(FileSelector& selector, SelectionReason reason,
                                            std::string_view relPath, std::string_view name,
                                            bool isDir) const {
  if (reason == SelectionReason::kGitIgnored && git_) {
    return {reason, git_->DecidingRule(relPath, isDir)};
  }
  return {reason, selector.LastDetail(reason, name)};
}

Result<SelectionDecision> PathExplainer::Explain(std::string_view relPath) const {
  FileSelector selector(rules_, git_ ? &*git_ : nullptr);
  // The folders above, top first, as the scan meets them.
  for (size_t slash = relPath.find('/'); slash != std::string_view::npos;
       slash = relPath.find('/', slash + 1)) {
    // For "a/b/c.txt" this takes "a" and then "a/b"; the last part has no slash after it and is
    // left to explainEntry.
    const std::string_view folder = relPath.substr(0, slash);
    const std::string name = path::Base(folder);
    TRY_ASSIGN(const SelectionReason reason,
               selector.ClassifyFolder(folder, name, path::Join(rules_.Root, folder)));
    if (reason != SelectionReason::kFolder) return withDetail(selector, reason, folder, name, true);
    if (!IsValidUtf8(name)) return SelectionDecision{SelectionReason::kInvalidName, {}};
  }
  return explainEntry(relPath, path::Base(relPath));
}

// The entry itself, in the order of the scanner's checks.
Result<SelectionDecision> PathExplainer::explainEntry(std::string_view relPath,
                                                      std::string_view name) const {
  FileSelector selector(rules_, git_ ? &*git_ : nullptr);
  const std::string absPath = path::Join(rules_.Root, relPath);
  auto found = platform::Lstat(absPath);
  if (!found) {
    if (found.error().IsNotExist()) {
      return Fail(Error::Of(ErrNotFound, "no such file in the project folder: " + Quote(relPath)));
    }
    return Fail(found.error());
  }
  const platform::FileInfo& info = *found;
  if (info.IsDir()) {
    TRY_ASSIGN(const SelectionReason reason, selector.ClassifyFolder(relPath, name, absPath));
    // Tested after the folder rules, so an excluded folder whose name is not UTF-8 still reports
    // its exclusion.
    if (reason == SelectionReason::kFolder && !IsValidUtf8(name)) {
      return SelectionDecision{SelectionReason::kInvalidName, {}};
    }
    return withDetail(selector, reason, relPath, name, true);
  }
  // Comes before the patterns, so a link that is not followed reports this even when an exclude
  // glob matches its name.
  if (info.kind == platform::FileKind::kSymlink && !rules_.FollowSymlinks) {
    return SelectionDecision{SelectionReason::kLinkNotFollowed, {}};
  }
  const bool database = isDatabaseArtifact(name);
  TRY_ASSIGN(const SelectionReason reason, selector.Classify(relPath, name, database));
  const SelectionDecision decided = withDetail(selector, reason, relPath, name, false);
  if (!IsSelected(reason)) return decided;
  if (!IsValidUtf8(name)) return SelectionDecision{SelectionReason::kInvalidName, {}};
  if (info.kind == platform::FileKind::kOther) return SelectionDecision{SelectionReason::kSpecialFile, {}};
  int64_t size = info.size;
  if (info.kind == platform::FileKind::kSymlink) {
    auto target = platform::Stat(absPath);
    if (!target || target->kind != platform::FileKind::kRegular) {
      return SelectionDecision{SelectionReason::kLinkLeadsNowhere, {}};
    }
    // Lstat gave the size of the link itself; the limit below applies to the content it leads to.
    size = target->size;
  }
  // A file of exactly MaxFileBytes passes, and database files have no size limit.
  if (!database && size > rules_.MaxFileBytes) return SelectionDecision{SelectionReason::kTooLarge, {}};
  return decided;
}

}  // namespace kestrova
