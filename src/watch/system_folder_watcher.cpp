/*
 * Adapts a platform change notifier to the FolderWatcher interface: the factory opens it with the
 * caller's handlers, and the wrapper then owns it and forwards each call.
 */
#include "watch/folder_watcher.h"

namespace kestrova {
namespace {

class SystemFolderWatcher final : public FolderWatcher {
 public:
  explicit SystemFolderWatcher(std::unique_ptr<platform::ChangeNotifier> notifier)
      : notifier_(std::move(notifier)) {}
  Status Add(const std::string& folder) override { return notifier_->Add(folder); }
  void Close() override { notifier_->Close(); }

 private:
  std::unique_ptr<platform::ChangeNotifier> notifier_;
};

}  // namespace

Result<std::unique_ptr<FolderWatcher>> NewSystemFolderWatcher(ChangeHandlers handlers) {
  // If opening fails, the error is returned here and no watcher is created.
  TRY_ASSIGN(auto notifier, platform::ChangeNotifier::Open(std::move(handlers)));
  return std::make_unique<SystemFolderWatcher>(std::move(notifier));
}

}  // namespace kestrova
