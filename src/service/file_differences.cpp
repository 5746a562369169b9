/*
 * Lists which files differ between two versions, or between a version and a folder, and adds line
 * differences to a single entry. versionDifferences works on the recorded lists alone, while
 * folderDifferences lets the change restore's plan decide and translates it. Both give path order
 * and leave out paths the selection rejects. addLineDifferences is a separate, later step that
 * reads the contents, from blobs or from the folder, and stores the outcome in the entry it is
 * given.
 */
#include "service/file_differences.h"

#include <algorithm>

#include "platform/path.h"
#include "git/text_diff.h"
#include "platform/file.h"
#include "restore/change_plan.h"
#include "restore/restore_steps.h"
#include "service/text_decoding.h"
#include "store/blob_read.h"

namespace kestrova {
namespace {

// Binary search, so `files` must be sorted by RelPath. The result points into that list and lasts
// only as long as it; null means the path is not there.
const SnapshotFile* entryOf(const std::vector<SnapshotFile>& files, std::string_view relPath) {
  const auto at = std::lower_bound(
      files.begin(), files.end(), relPath,
      [](const SnapshotFile& file, std::string_view path) { return file.RelPath < path; });
  return at != files.end() && at->RelPath == relPath ? &*at : nullptr;
}

Result<std::string> blobContent(const std::string& backupDir, const SnapshotFile& entry) {
  TRY_ASSIGN(const std::string source, restore::blobSourcePath(backupDir, entry.BlobPath));
  TRY_ASSIGN(const BlobFile blob, FindBlobFile(source));
  std::string content;
  // The recorded size only reserves memory; the length comes from the blob. A negative size is
  // raised to 0, as the cast would turn it into a huge number.
  content.reserve(static_cast<size_t>(std::max<int64_t>(entry.Size, 0)));
  const std::string context = "read blob " + entry.BlobPath;
  TRY(CopyBlobContent(blob, [&content](std::string_view piece) {
    content.append(piece);
    return Ok();
  }, {.readContext = context}));
  return content;
}

// A file's content as the version with `files` holds it, or as the folder `root` holds it now.
Result<std::string> sideContent(const DifferenceSides& sides, const std::vector<SnapshotFile>* files,
                                const std::string& relPath) {
  if (files == nullptr) {
    TRY_ASSIGN(const std::string file, restore::entryTarget(sides.root, relPath));
    return platform::ReadFile(file);
  }
  const SnapshotFile* entry = entryOf(*files, relPath);
  if (entry == nullptr) return Fail(Error::Of(ErrNotFound, "file " + relPath + " not in snapshot"));
  return blobContent(sides.backupDir, *entry);
}

}  // namespace

std::vector<FileDifference> versionDifferences(const std::vector<SnapshotFile>& from,
                                               const std::vector<SnapshotFile>& to,
                                               const PathSelection& selected) {
  std::vector<FileDifference> out;
  size_t f = 0;
  size_t t = 0;
  // Merges two sorted lists in one pass. From a, b, d to b, c, d, with only b's hash changed, it
  // yields a deleted, b changed, c added and nothing for d. In unsorted lists a file present in
  // both could come out as deleted and added.
  while (f < from.size() || t < to.size()) {
    const SnapshotFile* before = f < from.size() ? &from[f] : nullptr;
    const SnapshotFile* after = t < to.size() ? &to[t] : nullptr;
    if (before && after && before->RelPath == after->RelPath) {
      ++f;
      ++t;
      // Only the hash decides: equal hashes mean no difference. Both indexes have already moved
      // on, so `continue` cannot loop on the same pair.
      if (before->Hash == after->Hash || !selected(before->RelPath)) continue;
      out.push_back(FileDifference{.Path = before->RelPath, .Change = FileChange::kChanged,
                                   .OldSize = before->Size, .NewSize = after->Size});
    } else if (before && (!after || before->RelPath < after->RelPath)) {
      ++f;
      if (!selected(before->RelPath)) continue;
      out.push_back(FileDifference{.Path = before->RelPath, .Change = FileChange::kDeleted,
                                   .OldSize = before->Size});
    } else {
      ++t;
      // `after` is not null here: either `from` is used up and the loop condition leaves an entry
      // in `to`, or both exist and `after` sorts first.
      if (!selected(after->RelPath)) continue;
      out.push_back(FileDifference{.Path = after->RelPath, .Change = FileChange::kAdded,
                                   .NewSize = after->Size});
    }
  }
  return out;
}

Result<std::vector<FileDifference>> folderDifferences(const Snapshot& from, const std::string& root,
                                                      const Rules& rules,
                                                      const PathSelection& selected,
                                                      const OperationControl& control) {
  // The plan is only read, never carried out. If the version holds a and b, and the folder an
  // altered b and a new c, it restores a and b and deletes c, which reads as a deleted, b changed,
  // c added.
  TRY_ASSIGN(const SnapshotChangePlan plan,
             buildSnapshotChangePlan(from, root, true, rules, control));
  std::vector<FileDifference> out;
  // What a change restore would copy back is changed, or deleted when the folder lacks it.
  for (const std::string& relPath : plan.Restore) {
    if (!selected(relPath)) continue;
    const SnapshotFile* entry = entryOf(from.Files, relPath);
    // Starts as deleted and becomes changed once Stat finds something at the path in the folder.
    FileDifference difference{.Path = relPath, .Change = FileChange::kDeleted,
                              .OldSize = entry ? entry->Size : 0};
    TRY_ASSIGN(const std::string file, restore::entryTarget(root, relPath));
    if (auto info = platform::Stat(file)) {
      difference.Change = FileChange::kChanged;
      difference.NewSize = info->size;
    }
    out.push_back(std::move(difference));
  }
  // What it would delete, the version lacks.
  for (const std::string& relPath : plan.Delete) {
    if (!selected(relPath)) continue;
    FileDifference difference{.Path = relPath, .Change = FileChange::kAdded};
    if (auto info = platform::Stat(path::Join(root, path::FromSlash(relPath)))) {
      difference.NewSize = info->size;
    }
    out.push_back(std::move(difference));
  }
  // The entries come from two lists one after the other, so path order has to be restored.
  std::sort(out.begin(), out.end(),
            [](const FileDifference& a, const FileDifference& b) { return a.Path < b.Path; });
  return out;
}

Status addLineDifferences(const DifferenceSides& sides, FileDifference& difference) {
  // Checked on the listed sizes first, so that contents known to be too large are not read at all.
  if (difference.OldSize > kMaxLineDiffBytes || difference.NewSize > kMaxLineDiffBytes) {
    difference.Content = ContentKind::kTooLarge;
    return Ok();
  }
  std::string before;
  std::string after;
  // An added file has no old side and a deleted one no new side; the text of that side stays
  // empty.
  if (difference.Change != FileChange::kAdded) {
    TRY_ASSIGN(before, sideContent(sides, &sides.from, difference.Path));
  }
  if (difference.Change != FileChange::kDeleted) {
    // A null `sides.to` makes sideContent read the folder's present file, while the old side above
    // always comes from a blob.
    TRY_ASSIGN(after, sideContent(sides, sides.to, difference.Path));
  }
  // The folder's file may have grown since it was listed.
  if (static_cast<int64_t>(after.size()) > kMaxLineDiffBytes) {
    difference.Content = ContentKind::kTooLarge;
    return Ok();
  }
  const std::optional<DecodedText> oldText = DecodeText(before);
  const std::optional<DecodedText> newText = DecodeText(after);
  // One side that cannot be decoded is enough to make the pair binary, and then no encodings or
  // hunks are set.
  if (!oldText || !newText) {
    difference.Content = ContentKind::kBinary;
    return Ok();
  }
  difference.Content = ContentKind::kText;
  difference.OldEncoding = oldText->Encoding;
  difference.NewEncoding = newText->Encoding;
  TRY_ASSIGN(difference.Hunks, git::DiffTexts(oldText->Text, newText->Text));
  return Ok();
}

}  // namespace kestrova
