#include "git/work_tree_context.h"

#include <fmt/format.h>

#include "base/path.h"
#include "git/libgit2.h"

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

// Tracked files below `folder` whose index or work-tree state differs from HEAD. Untracked
// files are left out: finding them means walking every folder of the tree.
Result<int64_t> countUncommitted(git_repository* repo, const std::string& folder) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  std::string below;
  char* specs[1] = {};
  const char* workdir = git_repository_workdir(repo);
  if (workdir != nullptr && path::RelativeBelow(path::Clean(workdir), path::Clean(folder), below) &&
      below != ".") {
    below += "/";
    specs[0] = below.data();
    options.pathspec = {specs, 1};
  }
  git_status_list* raw = nullptr;
  if (const int code = git_status_list_new(&raw, repo, &options); code < 0) {
    return Fail(LibraryError("read git status", code));
  }
  const StatusListHandle list(raw);
  return static_cast<int64_t>(git_status_list_entrycount(list.get()));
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
