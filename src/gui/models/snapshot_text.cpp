/*
 * Turns service data into display text for the snapshots dialog: one function formats a file into
 * a row, the others write a restore plan as counts followed by a shortened path list. Nothing here
 * keeps state.
 */
#include "gui/models/snapshot_text.h"

#include <fmt/format.h>


#include "base/byte_size.h"
#include "base/text.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

constexpr size_t kPreviewPaths = 40;  // keeps a confirmation box usable with large plans
constexpr size_t kShortHash = 12;

}  // namespace

snapshotFileRow snapshotFileRow::FromFile(const SnapshotFile& file) {
  const std::string_view hash = TrimSpace(file.Hash);
  return snapshotFileRow{.RelPath = file.RelPath,
                         .Size = formatBytes(file.Size),
                         .ModTime = localTimeText(file.ModTime),
                         .Hash = std::string(hash.substr(0, kShortHash))};
}

void appendPreviewList(std::string& text, std::string_view label,
                       const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size(); ++i) {
    // With 45 paths, 40 are listed and the last line reports 5 more; with exactly 40, the loop
    // ends without that line.
    if (i == kPreviewPaths) {
      text += fmt::format("\r\n{} 其余 {} 个文件未展开", label, paths.size() - kPreviewPaths);
      return;
    }
    text += fmt::format("\r\n{} {}", label, paths[i]);
  }
}

std::string formatSnapshotChangePlan(const SnapshotChangePlan& plan) {
  std::string text = fmt::format("恢复 {} 个文件，删除 {} 个后续新增文件。", plan.Restore.size(),
                                 plan.Delete.size());
  // The limit applies to each list separately, so the text has at most 83 lines: the counts and
  // twice 41.
  appendPreviewList(text, "恢复", plan.Restore);
  appendPreviewList(text, "删除", plan.Delete);
  return text;
}

}  // namespace kestrova::gui
