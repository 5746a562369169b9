#include "scan/scanner.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "base/diagnostics.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "scan/file_selector.h"

namespace kestrova {
namespace {

constexpr size_t kInitialCandidates = 128;

class ProjectScanner final : public platform::WalkVisitor {
 public:
  ProjectScanner(const Rules& rules, std::vector<Candidate>& files)
      : rules_(rules), selector_(rules), files_(files) {}

  bool EnterDir(const platform::WalkEntry& dir) override {
    if (rules_.ShouldExcludeDir(dir.Name()) || rules_.IsSkippedDir(dir.AbsPath())) return false;
    return keepsValidName(dir);
  }

  Status VisitFile(const platform::WalkEntry& file) override {
    const std::string_view name = file.Name();
    const platform::FileKind kind = file.Kind();
    if (kind == platform::FileKind::kSymlink && !rules_.FollowSymlinks) return Ok();

    const bool database = isDatabaseArtifact(name);
    const std::string_view relPath = file.RelPath();
    if (selector_.Excluded(relPath, name, database)) return Ok();
    if (!keepsValidName(file)) return Ok();
    if (kind == platform::FileKind::kOther) {
      // A pipe, socket or device: reading it could block forever or never end.
      Diagnostic("scan skip special-file path=" + Quote(relPath));
      return Ok();
    }

    TRY_ASSIGN(const std::optional<platform::FileInfo> found, listedInfo(file));
    if (!found) return Ok();
    const platform::FileInfo& info = *found;
    int64_t contentSize = info.size;
    if (kind == platform::FileKind::kSymlink) {
      TRY_ASSIGN(const std::optional<int64_t> targetSize, linkedFileSize(file));
      if (!targetSize) return Ok();
      contentSize = *targetSize;
    }
    if (!database && contentSize > rules_.MaxFileBytes) return Ok();

    Candidate& candidate = files_.emplace_back();
    candidate.AbsPath = file.AbsPath();
    candidate.RelPath = path::ToSlash(relPath);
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

  const Rules& rules_;
  FileSelector selector_;
  std::vector<Candidate>& files_;
};

}  // namespace

Result<ScanResult> ProjectFiles(const FileMetaMap& previous, const Rules& rules) {
  ScanResult result;
  result.Files.reserve(kInitialCandidates);
  ProjectScanner scanner(rules, result.Files);
  TRY(platform::WalkTree(path::Clean(rules.Root), scanner));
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
