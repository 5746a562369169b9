#include "scan/scanner.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "scan/file_selector.h"

namespace kestrova {
namespace {

constexpr size_t kInitialCandidates = 128;

class ProjectScanner final : public platform::WalkVisitor {
 public:
  ProjectScanner(const Rules& rules, const git::IgnoreRules* git, std::vector<Candidate>& files,
                 SelectionObserver* observer)
      : rules_(rules), selector_(rules, git), files_(files), observer_(observer) {}

  bool EnterDir(const platform::WalkEntry& dir) override {
    if (failure_) return false;
    const std::string relPath = path::ToSlash(dir.RelPath());
    auto reason = selector_.ClassifyFolder(relPath, dir.Name(), dir.AbsPath());
    if (!reason) {
      failure_ = reason.error();
      return false;
    }
    if (*reason != SelectionReason::kFolder) {
      if (observer_ != nullptr) {
        observer_->SkippedFolder(relPath, {*reason, selector_.LastDetail(*reason, dir.Name())});
      }
      return false;
    }
    if (!keepsValidName(dir)) {
      if (observer_ != nullptr) observer_->SkippedFolder(relPath, {SelectionReason::kInvalidName, {}});
      return false;
    }
    return true;
  }

  Status VisitFile(const platform::WalkEntry& file) override {
    if (failure_) return Fail(*failure_);
    const std::string_view name = file.Name();
    const platform::FileKind kind = file.Kind();
    if (kind == platform::FileKind::kSymlink && !rules_.FollowSymlinks) {
      return leftOut(file, SelectionReason::kLinkNotFollowed);
    }

    const bool database = isDatabaseArtifact(name);
    const std::string relPath = path::ToSlash(file.RelPath());
    TRY_ASSIGN(const SelectionReason reason, selector_.Classify(relPath, name, database));
    if (!IsSelected(reason)) return leftOut(file, reason);
    if (!keepsValidName(file)) return leftOut(file, SelectionReason::kInvalidName);
    if (kind == platform::FileKind::kOther) {
      // A pipe, socket or device: reading it could block forever or never end.
      Diagnostic("scan skip special-file path=" + Quote(relPath));
      return leftOut(file, SelectionReason::kSpecialFile);
    }

    TRY_ASSIGN(const std::optional<platform::FileInfo> found, listedInfo(file));
    if (!found) return Ok();
    const platform::FileInfo& info = *found;
    int64_t contentSize = info.size;
    if (kind == platform::FileKind::kSymlink) {
      TRY_ASSIGN(const std::optional<int64_t> targetSize, linkedFileSize(file));
      if (!targetSize) return leftOut(file, SelectionReason::kLinkLeadsNowhere, info.size);
      contentSize = *targetSize;
    }
    if (!database && contentSize > rules_.MaxFileBytes) {
      return leftOut(file, SelectionReason::kTooLarge, contentSize);
    }

    if (observer_ != nullptr) {
      observer_->File(relPath, contentSize, {reason, selector_.LastDetail(reason, name)});
    }
    Candidate& candidate = files_.emplace_back();
    candidate.AbsPath = file.AbsPath();
    candidate.RelPath = relPath;
    candidate.Size = info.size;
    candidate.ModTime = info.modTime;
    candidate.IsLink = kind == platform::FileKind::kSymlink;
    return Ok();
  }

  // Changed since it was listed: left out as if the scan had not met it.
  Status Vanished(const platform::WalkEntry& entry, const Error&) override {
    skipVanished(entry);
    return Ok();
  }

  const std::optional<Error>& failure() const { return failure_; }

 private:
  static void skipVanished(const platform::WalkEntry& entry) {
    Diagnostic("scan skip vanished path=" + Quote(entry.RelPath()));
  }

  // The entry's metadata, or none when it is gone or of another kind than listed: changed
  // since the listing, it is left out as if the scan had not met it, and said so.
  static Result<std::optional<platform::FileInfo>> listedInfo(const platform::WalkEntry& file) {
    auto info = file.Info();
    if (!info && !info.error().IsNotExist()) return FailWrap("stat file", info.error());
    if (!info || info->kind != file.Kind()) {
      skipVanished(file);
      return std::nullopt;
    }
    return *info;
  }

  // The size of the regular file a link leads to, or none when there is nothing to back up
  // behind it: a link that leads nowhere (or in a circle), to a folder, or to a pipe or device
  // is left out, and said so, rather than failing every snapshot of the project.
  static Result<std::optional<int64_t>> linkedFileSize(const platform::WalkEntry& link) {
    auto target = link.TargetInfo();
    std::string_view skipped;
    if (!target) {
      const Error& error = target.error();
      if (!error.IsNotExist() && error.Code() != std::errc::too_many_symbolic_link_levels) {
        return FailWrap("stat file", error);
      }
      skipped = "dangling-link";
    } else if (target->IsDir()) {
      skipped = "link-to-folder";
    } else if (target->kind != platform::FileKind::kRegular) {
      skipped = "special-file";
    } else {
      return target->size;
    }
    Diagnostic(fmt::format("scan skip {} path={}", skipped, Quote(link.RelPath())));
    return std::nullopt;
  }

  // Manifests and the state file are JSON, which cannot carry a name that is not UTF-8
  // without changing it, so such entries are left out, and said so.
  static bool keepsValidName(const platform::WalkEntry& entry) {
    if (IsValidUtf8(entry.Name())) return true;
    Diagnostic("scan skip invalid-utf8 path=" + Quote(entry.RelPath()));
    return false;
  }

  // Tells the observer of a file left out, with its size when known (read only for it).
  Status leftOut(const platform::WalkEntry& file, SelectionReason reason,
                 std::optional<int64_t> size = std::nullopt) {
    if (observer_ == nullptr) return Ok();
    if (!size) {
      const auto info = file.Info();
      size = info ? info->size : 0;
    }
    observer_->File(path::ToSlash(file.RelPath()), *size,
                    {reason, selector_.LastDetail(reason, file.Name())});
    return Ok();
  }

  const Rules& rules_;
  FileSelector selector_;
  std::vector<Candidate>& files_;
  SelectionObserver* observer_;
  // A folder that could not be decided: the walk ends with it at the next file.
  std::optional<Error> failure_;
};

}  // namespace

Result<ScanResult> ProjectFiles(const FileMetaMap& previous, const Rules& rules,
                                SelectionObserver* observer) {
  TRY_ASSIGN(const std::optional<git::IgnoreRules> git, OpenIgnoreRules(rules));
  ScanResult result;
  result.FollowedGit = git.has_value();
  result.Files.reserve(kInitialCandidates);
  ProjectScanner scanner(rules, git ? &*git : nullptr, result.Files, observer);
  Status walked = platform::WalkTree(path::Clean(rules.Root), scanner);
  if (scanner.failure()) return Fail(*scanner.failure());
  TRY(walked);
  MarkChangedFiles(result.Files, previous);
  return result;
}

void MarkChangedFiles(std::vector<Candidate>& files, const FileMetaMap& previous) {
  for (Candidate& candidate : files) {
    const auto known = previous.find(candidate.RelPath);
    candidate.NeedsHash = known == previous.end() || known->second.Size != candidate.Size ||
                          known->second.ModTime != candidate.ModTime;
  }
}

}  // namespace kestrova
