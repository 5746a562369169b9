/*
 * Copies folder trees, tidies lists of strings and paths, and renames backup folders into the
 * trash. copyTree drives a walk whose visitor recreates each folder and passes each file to
 * copyFile, counting progress on an optional meter. A failed copy returns its error and leaves
 * what was already written, so the caller has to deal with a partial target. The path helpers trim
 * blanks and compare cleaned spellings.
 */
#include "service/folder_ops.h"

#include <fmt/format.h>

#include <unordered_set>

#include "base/path.h"
#include "base/text.h"
#include "base/time.h"
#include "config/config.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "platform/stream_copy.h"

namespace kestrova {
namespace {

// Recreates the tree below `source` at `target`: folders first, then their contents.
class TreeCopier : public platform::WalkVisitor {
 public:
  TreeCopier(std::string target, ProgressMeter* meter) : target_(std::move(target)), meter_(meter) {}

  // The walk accepts only yes or no here, so the error is kept in status_, where VisitFile and
  // copyTree find it.
  bool EnterDir(const platform::WalkEntry& dir) override {
    if (!status_) return false;
    status_ = platform::MakeDirs(path::Join(target_, path::FromSlash(dir.RelPath())));
    return status_.has_value();
  }

  Status VisitFile(const platform::WalkEntry& file) override {
    // Once a folder has failed, its error also ends the walk at the next file.
    TRY(status_);
    const std::string to = path::Join(target_, path::FromSlash(file.RelPath()));
    // Creates the file's parent too, so the copy does not depend on EnterDir having been called
    // for it.
    TRY(platform::MakeDirs(path::Dir(to)));
    TRY(copyFile(std::string(file.AbsPath()), to, meter_));
    if (meter_ != nullptr) meter_->AddFiles();
    return Ok();
  }

  // A folder that could not be created stops the walk without an error of the walk itself.
  const Status& status() const { return status_; }

 private:
  std::string target_;
  ProgressMeter* meter_;
  Status status_;
};

}  // namespace

Status copyTree(const std::string& source, const std::string& target, ProgressMeter* meter) {
  // Done before the walk, so an empty source still gives an empty target folder.
  TRY(platform::MakeDirs(target));
  TreeCopier copier(target, meter);
  TRY(platform::WalkTree(source, copier));
  // WalkTree can succeed although a folder could not be created, so the copier's own status
  // decides.
  return copier.status();
}

// Keeps order and duplicates: " a ", "" and "a" become "a" and "a".
std::vector<std::string> cleanStrings(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const std::string& item : items) {
    const std::string_view trimmed = TrimSpace(item);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  return out;
}

std::vector<std::string> uniqueNonEmptyPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& item : paths) {
    const std::string_view trimmed = TrimSpace(item);
    if (trimmed.empty()) continue;
    std::string cleaned = path::Clean(trimmed);
    // The set holds cleaned paths, so "/a/b" and "/a/./b" count as one. The first occurrence sets
    // the position in the result.
    if (seen.insert(cleaned).second) out.push_back(std::move(cleaned));
  }
  return out;
}

bool samePath(std::string_view a, std::string_view b) {
  a = TrimSpace(a);
  b = TrimSpace(b);
  // A blank path equals nothing, not even another blank one.
  if (a.empty() || b.empty()) return false;
  return path::Clean(a) == path::Clean(b);
}

Result<std::string> absPath(const std::string& p) {
  // Only a relative path needs the working folder, so an absolute one cannot fail here.
  if (path::IsAbs(p)) return path::Clean(p);
  TRY_ASSIGN(const std::string cwd, platform::CurrentDir());
  return path::Join(cwd, p);
}

Result<bool> dirHasEntries(const std::string& p) {
  auto info = platform::Stat(p);
  if (!info) {
    // A missing path counts as empty, but other errors are passed on, so that an unreadable place
    // is not taken for a free one.
    if (info.error().IsNotExist()) return false;
    return Fail(info.error());
  }
  // Something that is not a folder counts as occupied, since no folder can be made there.
  if (!info->IsDir()) return true;
  TRY_ASSIGN(const auto entries, platform::ReadDir(p));
  return !entries.empty();
}

Status copyFile(const std::string& source, const std::string& target, ProgressMeter* meter) {
  TRY_ASSIGN(platform::File in, platform::File::OpenRead(source));
  // Truncates an existing target, so its old content is lost even if the copy then fails.
  TRY_ASSIGN(platform::File out, platform::File::OpenTruncate(target, 0666));
  TRY(platform::CopyStream(in, out, {.meter = meter}));
  // The source is removed after a copy, so a write that fails only on closing must count.
  return out.Close();
}

Result<std::string> stageBackupDirForDeletion(const std::string& trash,
                                              std::string_view projectName,
                                              const std::string& folder, int index) {
  const std::string dir(TrimSpace(folder));
  if (dir.empty()) return std::string();
  auto info = platform::Stat(dir);
  if (!info) {
    if (info.error().IsNotExist()) return std::string();
    return Fail(info.error());
  }
  if (!info->IsDir()) return Fail("source is not a directory: " + dir);
  const Timestamp now = Timestamp::Now();
  const int64_t nanos = now.unixSeconds * 1000000000 + now.nanos;
  const std::string staged =
      path::Join(trash, fmt::format("{}-{}-{}", sanitizeName(projectName), nanos, index));
  auto renamed = platform::Rename(dir, staged);
  if (!renamed) {
    // The folder can vanish between Stat and Rename; that gives the same empty path as a folder
    // missing from the start.
    if (renamed.error().IsNotExist()) return std::string();
    return Fail(renamed.error());
  }
  return staged;
}

}  // namespace kestrova
