#pragma once
// One running instance per user of the desktop interface or the `run` command.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/native_handle.h"

namespace kestrova::platform {

inline constexpr std::string_view kSingleInstanceName = "Kestrova_ZerrinAutoBackup_SingleInstance";

class SingleInstanceLock {
 public:
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  // Releases the lock; a second call is harmless.
  Status Close();

 private:
  friend struct SingleInstanceAccess;
  explicit SingleInstanceLock(NativeHandle handle) : handle_(handle) {}
  NativeHandle handle_ = kNoHandle;
};

struct SingleInstance {
  std::unique_ptr<SingleInstanceLock> lock;  // empty when not acquired
  bool acquired = false;
};

// Takes the per-user lock; another holder means not acquired, which is no error.
Result<SingleInstance> AcquireSingleInstance();

// The path of the lock file (in the user's runtime folder).
std::string SingleInstanceLockPath();
// The local socket beside the lock on which the running desktop instance takes requests.
std::string ActivationSocketPath();

// What a second start sends on the activation socket, and the running instance's answer once
// its window has been brought forward. One line each.
inline constexpr std::string_view kActivateRequest = "activate\n";
inline constexpr std::string_view kActivatedReply = "shown\n";

// Asks a running desktop instance to show its window; false when none answers in time.
bool ActivateWindowByTitle(std::string_view title);

}  // namespace kestrova::platform
