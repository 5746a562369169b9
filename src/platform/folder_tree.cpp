#include "platform/folder_tree.h"

#include <vector>

#include "platform/path.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "platform/stream_copy.h"

namespace kestrova::platform {
namespace {

// Recreates the tree below `source` at `target`: folders first, then their contents.
class TreeCopier : public WalkVisitor {
 public:
  TreeCopier(std::string target, ProgressMeter* meter) : target_(std::move(target)), meter_(meter) {}

  bool EnterDir(const WalkEntry& dir) override {
    if (!status_) return false;
    status_ = MakeDirs(path::Join(target_, path::FromSlash(dir.RelPath())));
    return status_.has_value();
  }

  Status VisitFile(const WalkEntry& file) override {
    TRY(status_);
    const std::string to = path::Join(target_, path::FromSlash(file.RelPath()));
    TRY(MakeDirs(path::Dir(to)));
    TRY(CopyFile(std::string(file.AbsPath()), to, meter_));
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

Result<std::string> AbsPath(const std::string& p) {
  if (path::IsAbs(p)) return path::Clean(p);
  TRY_ASSIGN(const std::string cwd, CurrentDir());
  return path::Join(cwd, p);
}

Result<bool> HasEntries(const std::string& p) {
  auto info = Stat(p);
  if (!info) {
    if (info.error().IsNotExist()) return false;
    return Fail(info.error());
  }
  if (!info->IsDir()) return true;
  TRY_ASSIGN(const auto entries, ReadDir(p));
  return !entries.empty();
}

Status CopyFile(const std::string& source, const std::string& target, ProgressMeter* meter) {
  TRY_ASSIGN(File in, File::OpenRead(source));
  TRY_ASSIGN(File out, File::OpenTruncate(target, 0666));
  TRY(CopyStream(in, out, {.meter = meter}));
  // The source is removed after a copy, so a write that fails only on closing must count.
  return out.Close();
}

Status CopyTree(const std::string& source, const std::string& target, ProgressMeter* meter) {
  TRY(MakeDirs(target));
  TreeCopier copier(target, meter);
  TRY(WalkTree(source, copier));
  return copier.status();
}

Result<uint64_t> TreeBytes(const std::string& folder) {
  if (!Exists(folder)) return uint64_t{0};
  TRY_ASSIGN(const std::vector<DirEntry> entries, ReadDir(folder));
  uint64_t total = 0;
  for (const DirEntry& entry : entries) {
    const std::string child = path::Join(folder, entry.name);
    if (entry.kind == FileKind::kDirectory) {
      TRY_ASSIGN(const uint64_t below, TreeBytes(child));
      total += below;
    } else if (entry.kind == FileKind::kRegular) {
      auto info = Lstat(child);
      if (info) total += static_cast<uint64_t>(info->size);  // a file removed meanwhile counts 0
    }
  }
  return total;
}


}  // namespace kestrova::platform
