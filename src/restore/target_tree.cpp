#include "restore/target_tree.h"

namespace kestrova::restore {

Result<TargetTree::Place> TargetTree::Locate(std::string_view relPath, bool create) {
  const size_t slash = relPath.rfind('/');
  const std::string_view relDir =
      slash == std::string_view::npos ? std::string_view{} : relPath.substr(0, slash);
  std::string name(slash == std::string_view::npos ? relPath : relPath.substr(slash + 1));
  if (!folder_ || folderRel_ != relDir) {
    folder_.reset();
    if (!rootDir_) {
      TRY_ASSIGN(platform::DirHandle root, platform::DirHandle::Open(root_, create));
      rootDir_.emplace(std::move(root));
    }
    TRY_ASSIGN(platform::DirHandle folder, rootDir_->Descend(relDir, create));
    folder_.emplace(std::move(folder));
    folderRel_ = std::string(relDir);
  }
  return Place{&*folder_, std::move(name)};
}

Status TargetTree::Remove(std::string_view relPath) {
  TRY_ASSIGN(const Place place, Locate(relPath, false));
  return place.folder->RemoveFile(place.name);
}

}  // namespace kestrova::restore
