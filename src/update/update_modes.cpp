#include "update/update_modes.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/path.h"
#include "base/text.h"
#include "platform/executable.h"
#include "platform/file.h"
#include "platform/open_url.h"
#include "platform/process.h"
#include "platform/file_digest.h"
#include "service/update_addresses.h"

namespace kestrova {
namespace {

constexpr auto kOldProcessLimit = std::chrono::seconds(15);
constexpr auto kPauseWithoutProcess = std::chrono::seconds(2);
constexpr auto kPauseBeforeCleanup = std::chrono::seconds(1);

// A decimal process identifier; 0 when missing, unreadable, zero or negative.
int ParseProcessId(std::string_view text) {
  text = TrimSpace(text);
  int pid = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (ec != std::errc() || end != text.data() + text.size() || pid < 0) return 0;
  return pid;
}

struct UpdateRequest {
  std::string address;
  std::string oldPath;
  std::string newPath;
  int processId = 0;
  std::string sha256;
};

// The updater is a copy of the program it replaces. Once that program differs from the copy,
// another updater has put its release there: replacing it again would keep that release as
// "<name>.previous" and lose the program that ran before.
Status CheckProgramIsTheCopied(const UpdateRequest& request) {
  if (!platform::Exists(request.oldPath)) return Ok();  // nothing there to keep
  TRY_ASSIGN(const std::string program, platform::FileSHA256(request.oldPath));
  TRY_ASSIGN_WRAP(const std::string copy, "read the updater copy", platform::FileSHA256(request.newPath));
  if (program == copy) return Ok();
  return Fail(fmt::format(
      "{} is no longer the program this updater was copied from: another update has replaced "
      "it; nothing changed",
      request.oldPath));
}

// Fetches and checks the release unless a complete one is already waiting in the download
// folder; the user learns of a failure and is sent to the download page.
Status ObtainRelease(const UpdateRequest& request, const std::string& release,
                     const UpdateModeUi& ui, const UpdateModeLimits& limits) {
  Status obtained = [&]() -> Status {
    auto info = platform::Stat(release);
    if (!info || info->size == 0) {
      const ReleaseSize size =
          request.sha256.empty() ? ReleaseSize::kAnnounced : ReleaseSize::kCheckedByDigest;
      TRY(downloadFile(request.address, release, size, limits.download));
    }
    // The running updater is a program that runs here: the release must be of its kind.
    TRY_ASSIGN(const std::string self, platform::ExecutablePath());
    return verifyRelease(release, request.sha256, self, limits.versionAnswerTime);
  }();
  if (!obtained) {
    ui.showFailure("更新失败", "更新失败，请手动下载更新！");
    if (!ui.downloadPage.empty()) (void)ui.openURL(ui.downloadPage);
  }
  return obtained;
}

Status RunUpdate(const UpdateRequest& request, const UpdateModeUi& ui,
                 const UpdateModeLimits& limits) {
  if (request.oldPath.empty() || request.newPath.empty()) return Fail("invalid update paths");
  // The updated mode deletes the updater copy: it must not be the program itself.
  TRY_ASSIGN(const bool samePath, platform::SameFile(request.oldPath, request.newPath));
  if (samePath) {
    return Fail("the updater copy and the program to replace are the same file: " +
                request.oldPath);
  }
  if (request.processId == 0) {
    std::this_thread::sleep_for(kPauseWithoutProcess);
  } else {
    // Past the limit the update goes on: replacing a running program's file is safe here.
    (void)platform::WaitForProcessExit(request.processId, kOldProcessLimit);
  }
  {
    // Held from the check of the old program to the swap.
    TRY_ASSIGN(const platform::FileLock lock, AcquireUpdaterLock(limits.lockWait));
    TRY(CheckProgramIsTheCopied(request));
    const std::string folder = path::Join(path::Dir(request.newPath), "download");
    TRY(platform::MakeDirs(folder, 0755));
    const std::string release = path::Join(folder, downloadFileName(request.address));
    TRY(ObtainRelease(request, release, ui, limits));
    TRY(replaceExecutable(request.oldPath, release));
    (void)platform::RemoveAll(folder);
  }
  return platform::StartDetached({request.oldPath, "updated", request.newPath});
}

}  // namespace

UpdateModeUi DefaultUpdateModeUi() {
  return UpdateModeUi{
      .showFailure =
          [](std::string_view caption, std::string_view text) {
            fmt::print(stderr, "{}: {}\n", caption, text);
          },
      .openURL = platform::OpenURL,
      .downloadPage = DownloadPageAddress(),
  };
}

Status RunUpdateMode(const std::vector<std::string>& args) {
  return RunUpdateMode(args, DefaultUpdateModeUi());
}

Status RunUpdateMode(const std::vector<std::string>& args, const UpdateModeUi& ui,
                     const UpdateModeLimits& limits) {
  if (args.size() < 3) return Fail("update requires url, old path and new path");
  return RunUpdate(UpdateRequest{.address = args[0],
                                 .oldPath = std::string(TrimSpace(args[1])),
                                 .newPath = std::string(TrimSpace(args[2])),
                                 .processId = args.size() > 3 ? ParseProcessId(args[3]) : 0,
                                 .sha256 = args.size() > 4 ? std::string(TrimSpace(args[4])) : ""},
                   ui, limits);
}

Status RunUpdatedMode(const std::vector<std::string>& args) {
  if (args.empty()) return Fail("updated requires path");
  // Compared as files, not as texts: another spelling or a link must not make it delete itself.
  TRY_ASSIGN(const bool deletesItself, platform::IsRunningExecutable(args[0]));
  if (deletesItself) {
    return Fail("updated: refused to delete the running program itself: " + args[0]);
  }
  std::this_thread::sleep_for(kPauseBeforeCleanup);  // the updater is ending meanwhile
  // Failures are left alone: the next update removes an old copy before making a new one.
  (void)platform::Remove(args[0]);
  // This program started, so the one it replaced is no longer needed as a way back.
  if (auto self = platform::ExecutablePath()) {
    (void)platform::Remove(previousExecutablePath(*self));
  }
  return Ok();
}

}  // namespace kestrova
