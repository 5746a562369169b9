/*
 * Turns a scan's decision about an entry into a yes or no and into one line of text. Both work
 * from the reason, so the two switches must agree on which reasons count as selected; the detail
 * and the rules only fill in the wording.
 */
#include "scan/selection.h"

#include <fmt/format.h>

#include "base/text.h"

namespace kestrova {
namespace {

std::string orUnknown(const std::string& detail, std::string_view unknown) {
  return detail.empty() ? std::string(unknown) : detail;
}

}  // namespace

bool IsSelected(SelectionReason reason) {
  switch (reason) {
    case SelectionReason::kName:
    case SelectionReason::kExtension:
    case SelectionReason::kDatabase:
    case SelectionReason::kGitTracked:
    case SelectionReason::kGitNotIgnored:
    case SelectionReason::kFolder:
      return true;
    // The reasons for leaving something out share this branch, so a new reason counts as excluded
    // until it is listed above.
    default:
      return false;
  }
}

std::string DescribeSelection(const SelectionDecision& decision, const Rules& rules) {
  // A detail can hold a file name, so control characters are escaped before it goes into the line.
  const std::string detail = EscapeControls(decision.Detail);
  switch (decision.Reason) {
    case SelectionReason::kName:
      return "selected: name " + detail;
    case SelectionReason::kExtension:
      return "selected: extension " + detail;
    case SelectionReason::kDatabase:
      return "selected: database file";
    case SelectionReason::kGitTracked:
      return "selected: tracked by git";
    case SelectionReason::kGitNotIgnored:
      return "selected: not ignored by git";
    case SelectionReason::kFolder:
      return "selected: folder (its files are decided one by one)";
    case SelectionReason::kExcludedFolder:
      return "excluded: folder " + detail;
    case SelectionReason::kBackupFolder:
      return "excluded: backup or program folder " + detail;
    case SelectionReason::kPattern:
      return "excluded: pattern " + detail;
    case SelectionReason::kExtensionNotSelected:
      return detail.empty() ? "excluded: no extension, name not selected"
                            : fmt::format("excluded: extension {} not selected", Quote(detail));
    case SelectionReason::kGitIgnored:
      return "excluded: " + orUnknown(detail, "ignored by git");
    case SelectionReason::kTooLarge:
      // The shift divides by 1048576 and drops the remainder: a limit of 10485760 bytes reads as
      // 10 MB, one of 1572864 as 1 MB.
      return fmt::format("excluded: larger than {} MB", rules.MaxFileBytes >> 20);
    case SelectionReason::kLinkNotFollowed:
      return "excluded: symbolic link (links are not followed)";
    case SelectionReason::kLinkLeadsNowhere:
      return "excluded: symbolic link to no regular file";
    case SelectionReason::kSpecialFile:
      return "excluded: not a regular file";
    case SelectionReason::kInvalidName:
      return "excluded: name is not valid UTF-8";
  }
  // Reached only by a value without a case; with no default above, a compiler can warn about a
  // missing one.
  return "excluded";
}

}  // namespace kestrova
