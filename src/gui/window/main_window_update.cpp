// Checking for a newer release, shortly after the start and on request, and handing over to
// the updater. The network request runs as a job; its result is handled on the UI thread, and
// a window going away waits for a check still under way.
#include <QLabel>
#include <QTimer>
#include <chrono>

#include "gui/window/footer_link.h"
#include "gui/window/main_window.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"
#include "service/product.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

// Asks the service for a newer release and acts on the answer. runUpdateCheck starts the job,
// whose handler passes the result to handleUpdateCheckResult and then to finishUpdateCheck, which
// allows the next check. The requested flag goes along the whole way and separates a user's click
// from the check after the start, which reports less. When an update is to be installed,
// startUpdateProcess runs a second job and, if that succeeds, asks the window to exit.
constexpr std::chrono::milliseconds kStartupUpdateCheckDelay{1500};
// An index into footerLinks, so the link exists only when there are at least two entries. Each use
// checks the size and the pointer first.
constexpr int kCheckUpdateLink = 1;

const QString kCheckUpdateTarget = QStringLiteral("check-update");
const QString kCheckUpdateText = QStringLiteral("↻ 检查更新");

}  // namespace

void uiMainWindow::checkForUpdates() { runUpdateCheck(true); }

void uiMainWindow::scheduleStartupUpdateCheck() {
  // The timer belongs to the window: a window that has gone starts nothing.
  QTimer::singleShot(kStartupUpdateCheckDelay, this, [this] { runUpdateCheck(false); });
}

void uiMainWindow::runUpdateCheck(bool requested) {
  // One check runs at a time: a click while the startup check is under way starts nothing.
  if (updateChecking || quitting) return;
  updateChecking = true;
  if (requested && footerLinks.size() > kCheckUpdateLink && footerLinks[kCheckUpdateLink]) {
    QLabel* link = footerLinks[kCheckUpdateLink];
    link->setEnabled(false);
    link->setText(footerLinkMarkup(kCheckUpdateTarget, QStringLiteral("⌛ 检查更新")));
  }
  jobs.Run<Result<std::optional<UpdateCheckInfo>>>(
      this, [&service = service](const OperationControl&) { return service.CheckUpdate(); },
      [this, requested](Result<std::optional<UpdateCheckInfo>> result) {
        // While quitting, the result is dropped without a message, but the link and the flag are
        // still reset below.
        if (!quitting) handleUpdateCheckResult(requested, result);
        finishUpdateCheck(requested);
      });
}

void uiMainWindow::finishUpdateCheck(bool requested) {
  if (requested && footerLinks.size() > kCheckUpdateLink && footerLinks[kCheckUpdateLink]) {
    refreshUpdateLinkText();
    footerLinks[kCheckUpdateLink]->setEnabled(true);
  }
  // Cleared last, after any prompt about the result has been closed, so that no second check can
  // start behind an open question.
  updateChecking = false;
}

void uiMainWindow::refreshUpdateLinkText() {
  if (footerLinks.size() <= kCheckUpdateLink || !footerLinks[kCheckUpdateLink]) return;
  footerLinks[kCheckUpdateLink]->setText(footerLinkMarkup(
      kCheckUpdateTarget, kCheckUpdateText + (updateAvailable ? QStringLiteral(" ↑") : QString())));
}

void uiMainWindow::handleUpdateCheckResult(
    bool requested, const Result<std::optional<UpdateCheckInfo>>& result) {
  if (!result) {
    if (requested) {
      ShowError(result.error());
    } else {
      appendBackendLog("启动检查更新失败：" + result.error().Message());
    }
    return;
  }
  const std::optional<UpdateCheckInfo>& info = *result;
  // The result may hold no release at all. The forced, offered and automatic cases read info
  // directly, so decideUpdate must return them only when it has a value.
  switch (decideUpdate(info, requested, kAppVersion)) {
    case UpdateAction::kNothing:
      return;
    case UpdateAction::kUpToDate:
      updateAvailable = false;
      refreshUpdateLinkText();
      if (requested) {
        Prompts::Information(this, QStringLiteral("检查更新"), QStringLiteral("已是最新版本！"));
      }
      return;
    case UpdateAction::kForced:
      updateAvailable = false;
      refreshUpdateLinkText();
      AppendLog("检测到强制更新，正在立即更新到 v" + info->Version);
      Prompts::Information(
          this, QStringLiteral("强制更新"),
          QStringLiteral("检测到重要新版本 v%1，必须立即更新，点击确定后将自动更新。")
              .arg(toQString(info->Version)));
      startUpdateProcess(*info, "强制更新失败");
      return;
    case UpdateAction::kOffer:
      // After the startup check an offer only adds the arrow to the link; the question is asked
      // when the user requested the check.
      updateAvailable = true;
      refreshUpdateLinkText();
      if (requested &&
          Prompts::Question(this, QStringLiteral("下载更新"),
                            QStringLiteral("发现新的版本 v%1，是否更新？").arg(toQString(info->Version)),
                            true)) {
        startUpdateProcess(*info, {});
      }
      return;
    case UpdateAction::kAutomatic:
      updateAvailable = false;
      refreshUpdateLinkText();
      AppendLog("检测到新版本 v" + info->Version + "，正在自动更新");
      startUpdateProcess(*info, "自动更新失败");
      return;
  }
}

// An empty failureContext sends a failure to ShowError; otherwise the text is put in front of the
// error sentence, as "自动更新失败：" and the reason. Both info and the context are copied, because the
// job outlives this call.
void uiMainWindow::startUpdateProcess(const UpdateCheckInfo& info,
                                      std::string_view failureContext) {
  // Copying the program for the updater reads and writes a file of some size.
  jobs.Run<Status>(
      this,
      [&service = service, start = environment.startUpdate, info](const OperationControl&) {
        return start ? start(info) : service.StartUpdateProcess(info);
      },
      [this, context = std::string(failureContext)](Status started) {
        if (started) {
          requestExit();
        } else if (context.empty()) {
          ShowError(started.error());
        } else {
          appendBackendLog("start update failed: " + started.error().Message());
          showProblem(toQString(context) + QStringLiteral("：") + errorSentence(started.error()),
                      toQString(started.error().Message()));
        }
      });
}

}  // namespace kestrova::gui
