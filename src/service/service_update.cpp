// The service's side of the self-update: the check, and the hand-over to the updater.
#include "platform/executable.h"
#include "platform/open_url.h"
#include "platform/process.h"
#include "service/service_impl.h"
#include "service/update_addresses.h"
#include "service/update_launch.h"

namespace kestrova {

Result<std::optional<UpdateCheckInfo>> Service::CheckUpdate() {
  impl->callObserver("CheckUpdate");
  // An empty server address ends in ErrNoUpdateServer, while an empty optional in a successful
  // result means the server offers nothing usable.
  return checkUpdate(UpdateServerAddress());
}

Status Service::StartUpdateProcess(const UpdateCheckInfo& info) {
  impl->callObserver("StartUpdateProcess");
  // A failure here returns at once and opens no download page, because startUpdateProcess is what
  // opens it.
  TRY_ASSIGN(std::string executable, platform::ExecutablePath());
  // A blank download page is allowed: a failed hand-over then just returns its error.
  return startUpdateProcess(info, UpdateLaunch{.executable = std::move(executable),
                                               .processId = platform::CurrentProcessId(),
                                               .openURL = platform::OpenURL,
                                               .downloadPage = DownloadPageAddress()});
}

}  // namespace kestrova
