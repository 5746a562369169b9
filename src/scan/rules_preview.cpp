/*
 * Sums up what a scan selects and skips, for display. PreviewRules runs ProjectFiles with a
 * PreviewCollector as observer; its callbacks add to the totals in the RulesPreview and gather
 * groups and selected files on the side. Finish then sorts and shortens these into the preview, so
 * it must run once, after the scan.
 */
#include "scan/rules_preview.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/path.h"
#include "base/text.h"
#include "scan/possible_secrets.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {

class PreviewCollector final : public SelectionObserver {
 public:
  explicit PreviewCollector(RulesPreview& preview) : preview_(preview) {}

  void File(std::string_view relPath, int64_t size, const SelectionDecision& decision) override {
    if (IsSelected(decision.Reason)) {
      ++preview_.SelectedFiles;
      preview_.SelectedBytes += size;
      largest_.push_back({std::string(relPath), size});
      if (LooksLikeSecret(relPath)) preview_.PossibleSecrets.emplace_back(relPath);
      return;
    }
    ++preview_.SkippedFiles;
    preview_.SkippedBytes += size;
    // The lowered extension puts "a.LOG" and "b.log" in one group, provided they were skipped for
    // the same reason.
    RulesPreview::Group& group = groupFor(decision, ToLower(path::Ext(path::Base(relPath))));
    ++group.Files;
    group.Bytes += size;
  }

  // The scan does not enter such a folder, so its contents add nothing to the file and byte
  // counts.
  void SkippedFolder(std::string_view relPath, const SelectionDecision& decision) override {
    ++preview_.SkippedFolders;
    ++groupFor(decision, path::Base(relPath)).Folders;
  }

  void Finish() {
    auto& groups = preview_.SkippedGroups;
    for (auto& [key, group] : groups_) groups.push_back(std::move(group));
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
      // Bytes decide first, then files, then folders: a group of 5 unentered folders with no bytes
      // comes after a one-byte file group but before a group of 2 folders.
      return std::tuple(a.Bytes, a.Files, a.Folders) > std::tuple(b.Bytes, b.Files, b.Folders);
    });
    // Cuts only the list; the totals still include the groups dropped here.
    if (groups.size() > RulesPreview::kShownGroups) groups.resize(RulesPreview::kShownGroups);
    // Capped at the number of files, since partial_sort must not be given a middle past the end.
    const size_t shown = std::min(largest_.size(), RulesPreview::kShownLargest);
    std::partial_sort(largest_.begin(), largest_.begin() + static_cast<std::ptrdiff_t>(shown),
                      largest_.end(), [](const auto& a, const auto& b) {
                        // Sizes are swapped and paths are not, which sorts larger files first and
                        // equal sizes by ascending path.
                        return std::tie(b.Size, a.RelPath) < std::tie(a.Size, b.RelPath);
                      });
    largest_.resize(shown);
    preview_.LargestSelected = std::move(largest_);
  }

 private:
  RulesPreview::Group& groupFor(const SelectionDecision& decision, std::string key) {
    // The map key takes a copy of `key`, which leaves the original to be moved into a new group
    // below.
    auto [it, added] = groups_.try_emplace({decision.Reason, key});
    if (added) {
      it->second.Reason = decision.Reason;
      it->second.Key = std::move(key);
      it->second.Detail = decision.Detail;
    }
    return it->second;
  }

  RulesPreview& preview_;
  std::map<std::pair<SelectionReason, std::string>, RulesPreview::Group> groups_;
  std::vector<RulesPreview::File> largest_;
};

}  // namespace

Result<RulesPreview> PreviewRules(const Rules& rules) {
  RulesPreview preview;
  PreviewCollector collector(preview);
  // With no previous metadata every file is marked as needing a hash, which does not matter here:
  // only FollowedGit is read from the result.
  TRY_ASSIGN(const ScanResult scan, ProjectFiles({}, rules, &collector));
  preview.FollowsGit = scan.FollowedGit;
  collector.Finish();
  return preview;
}

}  // namespace kestrova
