/*
 * Opens the root on first use and keeps it, with one folder cursor, for later calls.
 */
#include "restore/target_tree.h"

namespace kestrova::restore {

Result<TargetTree::Place> TargetTree::Locate(std::string_view relPath, bool create) {
  if (!rootDir_) {
    // A failed open leaves rootDir_ empty, so the next call tries again.
    TRY_ASSIGN(platform::DirHandle root, platform::DirHandle::Open(root_, create));
    rootDir_.emplace(std::move(root));
    folders_.emplace(*rootDir_);
  }
  return folders_->Locate(relPath, create);
}

Status TargetTree::Remove(std::string_view relPath) {
  TRY_ASSIGN(const Place place, Locate(relPath, false));
  return place.folder->RemoveFile(place.name);
}

}  // namespace kestrova::restore
