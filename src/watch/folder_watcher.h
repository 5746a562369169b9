#pragma once
// The change notifications a watch manager consumes: single folders are added (a watch covers
// that folder alone), events and errors arrive through handlers until the watcher is closed.
// Tests hand in their own watcher.

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/change_notify.h"

namespace kestrova {

using platform::ChangeEvent;
using platform::ChangeHandlers;

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Watches the entries of one folder, not of the folders below it.
  virtual Status Add(const std::string& folder) = 0;
  // Ends both events and errors; no handler runs once it has returned.
  virtual void Close() = 0;
};

// Creates a watcher that reports to `handlers`.
using WatcherFactory =
    std::function<Result<std::unique_ptr<FolderWatcher>>(ChangeHandlers handlers)>;

// The operating system's change notifications.
Result<std::unique_ptr<FolderWatcher>> NewSystemFolderWatcher(ChangeHandlers handlers);

}  // namespace kestrova
