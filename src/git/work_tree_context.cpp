#include "git/work_tree_context.h"

#include <fmt/format.h>

#include <set>
#include <vector>

#include "base/parallel.h"
#include "platform/path.h"
#include "git/libgit2.h"
#include "platform/file.h"

namespace kestrova::git {
namespace {

std::string oidText(const git_oid* oid) {
  char text[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(text, sizeof text, oid);
  return text;
}

// The branch and commit HEAD names; a branch without commits yet has no commit.
Status readHead(git_repository* repo, GitContext& context) {
  if (git_repository_head_unborn(repo) == 1) {
    git_reference* raw = nullptr;
    if (const int code = git_reference_lookup(&raw, repo, "HEAD"); code < 0) {
      return Fail(LibraryError("read HEAD", code));
    }
    const ReferenceHandle head(raw);
    if (const char* target = git_reference_symbolic_target(head.get())) {
      constexpr std::string_view kHeads = "refs/heads/";
      std::string_view name = target;
      if (name.starts_with(kHeads)) name.remove_prefix(kHeads.size());
      context.Branch = std::string(name);
    }
    return Ok();
  }
  git_reference* raw = nullptr;
  if (const int code = git_repository_head(&raw, repo); code < 0) {
    return Fail(LibraryError("read HEAD", code));
  }
  const ReferenceHandle head(raw);
  if (const git_oid* target = git_reference_target(head.get())) context.Head = oidText(target);
  if (git_repository_head_detached(repo) != 1) {
    context.Branch = git_reference_shorthand(head.get());
  }
  return Ok();
}

// The index's paths below `prefix` (empty: all, else ending in "/").
bool below(std::string_view path, const std::string& prefix) { return path.starts_with(prefix); }

// Paths whose index entry differs from HEAD (staged work); every entry before the first commit.
Status addStaged(git_repository* repo, git_index* index, const std::string& prefix,
                 std::set<std::string>& paths) {
  TreeHandle tree;
  if (git_repository_head_unborn(repo) != 1) {
    git_reference* rawHead = nullptr;
    if (const int code = git_repository_head(&rawHead, repo); code < 0) {
      return Fail(LibraryError("read HEAD", code));
    }
    const ReferenceHandle head(rawHead);
    git_object* peeled = nullptr;
    if (const int code = git_reference_peel(&peeled, head.get(), GIT_OBJECT_TREE); code < 0) {
      return Fail(LibraryError("read HEAD tree", code));
    }
    tree.reset(reinterpret_cast<git_tree*>(peeled));
  }
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  options.flags = GIT_DIFF_IGNORE_SUBMODULES;
  git_diff* raw = nullptr;
  if (const int code = git_diff_tree_to_index(&raw, repo, tree.get(), index, &options); code < 0) {
    return Fail(LibraryError("compare HEAD with the index", code));
  }
  const DiffHandle diff(raw);
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const char* path = delta->new_file.path != nullptr ? delta->new_file.path : delta->old_file.path;
    if (path != nullptr && below(path, prefix)) paths.insert(path);
  }
  return Ok();
}

// Tracked files whose work-tree content differs from the index. Each file is looked at alone,
// the looks shared among threads; one whose size and time match its entry is taken as
// unchanged, as git takes it, and one whose time alone moved is hashed to be sure. So is one
// written no earlier than the index: an edit in the same tick as the index keeps its time. Walking the
// work tree instead, as the library's status does, reads every folder and costs several times
// more on a large tree.
Status addChangedInWorkTree(git_repository* repo, git_index* index, const std::string& workdir,
                            const std::string& prefix, std::set<std::string>& paths) {
  std::vector<const git_index_entry*> entries;
  for (size_t i = 0; i < git_index_entrycount(index); ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    if (entry == nullptr || !below(entry->path, prefix)) continue;
    // A conflict not yet resolved is uncommitted work; submodules are not looked into.
    if (git_index_entry_stage(entry) != 0) {
      paths.insert(entry->path);
      continue;
    }
    if (entry->mode == GIT_FILEMODE_COMMIT ||
        (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0) {
      continue;
    }
    entries.push_back(entry);
  }
  const auto indexFile = git_index_path(index) != nullptr
                             ? platform::Stat(git_index_path(index))
                             : Result<platform::FileInfo>(std::unexpected(Error("no index file")));
  // Without the index's own time, every entry is racy.
  const Timestamp indexTime = indexFile ? indexFile->modTime : Timestamp{};
  enum class Seen : unsigned char { kSame, kChanged, kTimeMoved };
  std::vector<Seen> seen(entries.size(), Seen::kSame);
  constexpr unsigned kMaxLookers = 8;
  TRY(ParallelFor(entries.size(), FileWorkers(kMaxLookers), [&](size_t i) -> Status {
    const git_index_entry& entry = *entries[i];
    const auto info = platform::Lstat(path::Join(workdir, entry.path));
    if (!info || info->IsDir() || static_cast<uint32_t>(info->size) != entry.file_size) {
      seen[i] = Seen::kChanged;
    } else if (info->modTime.unixSeconds != entry.mtime.seconds ||
               static_cast<uint32_t>(info->modTime.nanos) != entry.mtime.nanoseconds ||
               !(info->modTime < indexTime)) {
      seen[i] = Seen::kTimeMoved;
    }
    return Ok();
  }));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (seen[i] == Seen::kTimeMoved) {
      git_oid now;
      const bool same = entries[i]->mode != GIT_FILEMODE_LINK &&
                        git_repository_hashfile(&now, repo, entries[i]->path, GIT_OBJECT_BLOB,
                                                nullptr) == 0 &&
                        git_oid_equal(&now, &entries[i]->id) == 1;
      if (same) continue;
    } else if (seen[i] == Seen::kSame) {
      continue;
    }
    paths.insert(entries[i]->path);
  }
  return Ok();
}

// Tracked files below `folder` whose index or work-tree state differs from HEAD. Untracked
// files are left out: finding them means walking every folder of the tree.
Result<int64_t> countUncommitted(git_repository* repo, const std::string& folder) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return 0;
  std::string prefix;
  if (path::RelativeBelow(path::Clean(workdir), path::Clean(folder), prefix) && prefix != ".") {
    prefix += "/";
  } else {
    prefix.clear();
  }
  git_index* rawIndex = nullptr;
  if (const int code = git_repository_index(&rawIndex, repo); code < 0) {
    return Fail(LibraryError("read git index", code));
  }
  const IndexHandle index(rawIndex);
  std::set<std::string> paths;
  TRY(addStaged(repo, index.get(), prefix, paths));
  TRY(addChangedInWorkTree(repo, index.get(), workdir, prefix, paths));
  return static_cast<int64_t>(paths.size());
}

}  // namespace

Result<std::optional<GitContext>> ReadWorkTreeContext(const std::string& folder) {
  EnsureLibraryReady();
  git_repository* raw = nullptr;
  const int code = git_repository_open_ext(&raw, folder.c_str(), 0, nullptr);
  if (code == GIT_ENOTFOUND) return std::optional<GitContext>();
  if (code < 0) return Fail(LibraryError(fmt::format("open git repository at {}", folder), code));
  const RepositoryHandle repo(raw);
  if (git_repository_is_bare(repo.get()) == 1) return std::optional<GitContext>();
  GitContext context;
  TRY(readHead(repo.get(), context));
  TRY_ASSIGN(context.Uncommitted, countUncommitted(repo.get(), folder));
  return std::optional<GitContext>(std::move(context));
}

}  // namespace kestrova::git
