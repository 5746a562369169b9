/*
 * Starts a copy of the running program as its own updater. startUpdateProcess first checks the
 * program file and the download address, then copies the executable to the path from updaterPath
 * and launches it detached. The order keeps a refused address from touching an updater copy
 * already on disk.
 */
#include "service/update_launch.h"

#include "service/error_kinds.h"

#include <fmt/format.h>

#include "base/text.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/folder_tree.h"
#include "platform/http_client.h"

namespace kestrova {
namespace {

Status CopyExecutable(const std::string& executable, const std::string& updater) {
  // Removed rather than overwritten: an updater still running could not be written to.
  (void)platform::Remove(updater);
  TRY(platform::CopyFile(executable, updater));
  TRY_ASSIGN(const unsigned mode, platform::PermissionBits(executable));
  return platform::Chmod(updater, mode);  // a plain copy would not be executable
}

Error ManualDownloadError(const Error& cause) {
  return Error::Of(ErrUpdateHandOver, fmt::format("hand over to the updater: {}", cause.Message()));
}

}  // namespace

// The dot counts only after the last separator. "/opt/app/tool.bin" gives "/opt/app/tool_update",
// while in "/opt/v1.2/tool" the dot at 7 lies before the separator at 9, so the result is
// "/opt/v1.2/tool_update".
std::string updaterPath(std::string_view executable) {
  const size_t separator = executable.find_last_of("/\\");
  const size_t dot = executable.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
  return std::string(hasExtension ? executable.substr(0, dot) : executable) + "_update";
}

Status startUpdateProcess(const UpdateCheckInfo& info, const UpdateLaunch& launch) {
  // The result of opening the page is ignored so that the caller gets the error that stopped the
  // hand-over.
  const auto failed = [&launch](Error error) -> Status {
    if (!launch.downloadPage.empty()) (void)launch.openURL(launch.downloadPage);
    return Fail(std::move(error));
  };
  const std::string executable(TrimSpace(launch.executable));
  // Returns without opening the download page, unlike the failures below.
  if (executable.empty()) return Fail("未能获取当前程序路径");
  if (!platform::Exists(executable)) {
    return failed(Error(fmt::format(
        "当前程序文件不存在，可能是从微信或其他临时目录直接运行，或软件运行后被移动/删除。"
        "请先将软件放到固定目录后重新打开，再执行检查更新。\n当前路径：{}",
        executable)));
  }
  if (Status allowed = http::CheckAddress(info.URL); !allowed) {
    return failed(ManualDownloadError(allowed.error()));
  }
  const std::string updater = updaterPath(executable);
  if (Status copied = CopyExecutable(executable, updater); !copied) {
    return failed(ManualDownloadError(copied.error()));
  }
  // The updater reads these by position, so their order must match what its update mode expects.
  std::vector<std::string> argv = {updater,   "update", info.URL, executable,
                                   updater,   std::to_string(launch.processId)};
  // Goes last because it is optional: leaving it out shifts no other argument.
  if (!info.SHA256.empty()) argv.push_back(info.SHA256);
  if (Status started = platform::StartDetached(argv); !started) return failed(started.error());
  return Ok();
}

}  // namespace kestrova
