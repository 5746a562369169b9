#pragma once
// The library that reads git's own files (ignore rules, index, HEAD) and computes line
// differences: its one-time setup, owning handles, and its errors as ours.

#include <git2.h>

#include <memory>
#include <string_view>

#include "base/error.h"

namespace kestrova::git {

// Sets the library up once per process; every function of this folder calls it first.
void EnsureLibraryReady();

// The library's last error for a call that returned `code`, as "context: <library message>".
Error LibraryError(std::string_view context, int code);

struct RepositoryCloser {
  void operator()(git_repository* repo) const { git_repository_free(repo); }
};
struct IndexCloser {
  void operator()(git_index* index) const { git_index_free(index); }
};
struct ReferenceCloser {
  void operator()(git_reference* ref) const { git_reference_free(ref); }
};
struct StatusListCloser {
  void operator()(git_status_list* list) const { git_status_list_free(list); }
};
struct PatchCloser {
  void operator()(git_patch* patch) const { git_patch_free(patch); }
};

using RepositoryHandle = std::unique_ptr<git_repository, RepositoryCloser>;
using IndexHandle = std::unique_ptr<git_index, IndexCloser>;
using ReferenceHandle = std::unique_ptr<git_reference, ReferenceCloser>;
using StatusListHandle = std::unique_ptr<git_status_list, StatusListCloser>;
using PatchHandle = std::unique_ptr<git_patch, PatchCloser>;

struct TreeCloser {
  void operator()(git_tree* tree) const { git_tree_free(tree); }
};
struct DiffCloser {
  void operator()(git_diff* diff) const { git_diff_free(diff); }
};
using TreeHandle = std::unique_ptr<git_tree, TreeCloser>;
using DiffHandle = std::unique_ptr<git_diff, DiffCloser>;

}  // namespace kestrova::git
