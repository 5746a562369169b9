// The footer's links and the About dialog.
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>

#include "gui/dialogs/about_dialog.h"
#include "gui/window/footer_link.h"
#include "gui/window/main_window.h"
#include "gui/shell/opener.h"
#include "gui/widgets/qt_text.h"
#include "service/update_addresses.h"

namespace kestrova::gui {

Status uiMainWindow::initFooterLinks() {
  if (footerLinksHost == nullptr) return Ok();
  footerLinks.clear();
  struct Link {
    const char* text;
    QString target;
    void (uiMainWindow::*action)();
  };
  // A link needs a target to be clickable; without a web site the action says there is none.
  const std::string downloadPage = DownloadPageAddress();
  const Link links[] = {
      {"ℹ 关于软件", QStringLiteral("about"), &uiMainWindow::showAboutDialog},
      {"↻ 检查更新", QStringLiteral("check-update"), &uiMainWindow::checkForUpdates},
      {"⋯ 更多工具",
       downloadPage.empty() ? QStringLiteral("more-tools") : toQString(downloadPage),
       &uiMainWindow::openMoreTools},
  };
  for (const Link& link : links) {
    // Posted: the action (possibly a modal dialog) runs after the click has been handled.
    auto onActivated = [this, action = link.action] {
      post([this, action] { (this->*action)(); });
    };
    TRY_ASSIGN(QLabel * label, newFooterLinkLabel(footerLinksHost, QString::fromUtf8(link.text),
                                                  link.target, std::move(onActivated)));
    footerLinks.emplace_back(label);
  }
  footerLinksHost->layout()->activate();
  if (footerBar != nullptr && footerBar->layout() != nullptr) footerBar->layout()->activate();
  refreshUpdateLinkText();
  return Ok();
}

void uiMainWindow::openMoreTools() {
  const std::string page = DownloadPageAddress();
  if (page.empty()) {
    showProblem(QStringLiteral("未配置网站地址。"));
    return;
  }
  if (Status opened = Opener::OpenURL(toQString(page)); !opened) ShowError(opened.error());
}

void uiMainWindow::showAboutDialog() {
  if (aboutDialog != nullptr) {
    aboutDialog->raise();
    aboutDialog->activateWindow();
    return;
  }
  if (aboutOpening) return;
  aboutOpening = true;
  const auto opened = qScopeGuard([this] { aboutOpening = false; });
  QPointer<AboutDialog> dialog = new AboutDialog(this, appIcon, toQString(WebsiteAddress()));
  aboutDialog = dialog;
  dialog->exec();
  delete dialog;  // null when the window took it along
  aboutDialog = nullptr;
}

}  // namespace kestrova::gui
