// A file's history across the versions of a project, and the search for paths across them.

#include <algorithm>
#include <unordered_map>

#include "base/glob.h"
#include "base/text.h"
#include "service/error_kinds.h"
#include "service/project_paths.h"
#include "service/project_selection.h"
#include "service/service_impl.h"
#include "store/version_lists.h"

namespace kestrova {
namespace {

// What a version holds of the file compared with the version before; none when it is the same.
std::optional<FileChange> changeOf(const SnapshotFile* now, const std::optional<SnapshotFile>& before,
                                   bool heldEarlier) {
  if (now && !before) return heldEarlier ? FileChange::kRecreated : FileChange::kAdded;
  if (!now && before) return FileChange::kDeleted;
  if (now && before && now->Hash != before->Hash) return FileChange::kChanged;
  return std::nullopt;
}

// Whether a path answers a search: it holds the pattern, or matches it when it has a wildcard;
// letter case aside either way.
PathFilter searchFilter(std::string_view pattern) {
  const bool glob = pattern.find_first_of("*?[") != std::string_view::npos;
  auto folded = std::make_shared<std::string>();
  return [glob, wanted = ToLower(pattern), folded](std::string_view relPath) {
    ToLowerInto(relPath, *folded);
    return glob ? GlobMatch(wanted, *folded) : folded->find(wanted) != std::string::npos;
  };
}

// The versions that hold one found path.
struct Span {
  size_t first = 0;
  size_t last = 0;
  int64_t versions = 0;
};

// Where each path of the versions read so far was held. Consecutive versions share most of
// their paths, so each version is merged with the one before and only paths new to it are
// looked up.
class SpanCollector {
 public:
  void Add(const VersionList& version) {
    const size_t index = heads_.size();
    heads_.push_back(version.head);
    // The same entries as the version before: every path held there is held here.
    if (version.files == previousFiles_) {
      for (const Held& held : previous_) extend(held.span, index);
      return;
    }
    previousFiles_ = version.files;
    std::vector<Held> current;
    current.reserve(version.files->size());
    size_t p = 0;
    for (const SnapshotFile& file : *version.files) {
      while (p < previous_.size() && previous_[p].path < file.RelPath) ++p;
      if (p < previous_.size() && previous_[p].path == file.RelPath) {
        current.push_back(std::move(previous_[p++]));
      } else {
        const auto [at, added] = spanOf_.try_emplace(file.RelPath, spans_.size());
        if (added) spans_.push_back(Span{index, index, 0});
        current.push_back(Held{file.RelPath, at->second});
      }
      extend(current.back().span, index);
    }
    previous_ = std::move(current);
  }

  std::vector<FoundFile> Found(const std::string& root) const {
    std::vector<FoundFile> found;
    found.reserve(spans_.size());
    for (const auto& [path, s] : spanOf_) {
      const Span& span = spans_[s];
      found.push_back(FoundFile{.Path = path,
                                .FirstID = heads_[span.first].ID,
                                .FirstAt = heads_[span.first].CreatedAt,
                                .LastID = heads_[span.last].ID,
                                .LastAt = heads_[span.last].CreatedAt,
                                .Versions = span.versions,
                                .InNewest = span.last + 1 == heads_.size(),
                                .ExistsNow = existsInProject(root, path)});
    }
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.Path < b.Path; });
    return found;
  }

 private:
  struct Held {
    std::string path;
    size_t span;
  };

  void extend(size_t span, size_t index) {
    spans_[span].last = index;
    ++spans_[span].versions;
  }

  std::vector<SnapshotHead> heads_;
  SharedFiles previousFiles_;
  std::vector<Held> previous_;  // the paths of the last version added, path order
  std::unordered_map<std::string, size_t> spanOf_;
  std::vector<Span> spans_;
};

}  // namespace

Result<FileHistory> Service::History(std::string_view name, std::string_view path,
                                     const OperationControl& control) {
  impl->callObserver("History");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  TRY_ASSIGN(const std::string relPath, relativeProjectPath(path));
  FileHistory history{.Path = relPath};
  std::optional<SnapshotFile> before;
  bool heldEarlier = false;
  ProgressMeter meter(control);
  TRY(ForEachVersionList(
      project.BackupDir, [&relPath](std::string_view p) { return p == relPath; },
      [&](const VersionList& version) -> Status {
        const SnapshotFile* now = version.files->empty() ? nullptr : &version.files->front();
        if (const auto change = changeOf(now, before, heldEarlier)) {
          history.Versions.push_back(FileVersion{.SnapshotID = version.head.ID,
                                                 .CreatedAt = version.head.CreatedAt,
                                                 .Reason = version.head.Reason,
                                                 .Change = *change,
                                                 .Size = now ? now->Size : 0,
                                                 .Hash = now ? now->Hash : std::string()});
        }
        heldEarlier = heldEarlier || now != nullptr;
        before = now ? std::optional<SnapshotFile>(*now) : std::nullopt;
        return Ok();
      },
      meter));
  std::reverse(history.Versions.begin(), history.Versions.end());
  history.ExistsNow = existsInProject(project.Root, relPath);
  return history;
}

Result<std::vector<FoundFile>> Service::FindFiles(std::string_view name, std::string_view pattern,
                                                  const OperationControl& control) {
  impl->callObserver("FindFiles");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  const std::string_view wanted = TrimSpace(pattern);
  if (wanted.empty()) return Fail(Error::Of(ErrRequired, "a search pattern is required"));
  SpanCollector spans;
  ProgressMeter meter(control);
  TRY(ForEachVersionList(
      project.BackupDir, searchFilter(wanted),
      [&spans](const VersionList& version) {
        spans.Add(version);
        return Ok();
      },
      meter));
  return spans.Found(project.Root);
}

Result<std::string> Service::ProjectPath(std::string_view name, std::string_view path,
                                         std::string_view currentDir) {
  impl->callObserver("ProjectPath");
  TRY_ASSIGN(const LoadedConfig loaded, Load());
  TRY_ASSIGN(const ProjectConfig project, projectNamed(loaded.config, name));
  return resolveProjectPath(project.Root, path, currentDir);
}

}  // namespace kestrova
