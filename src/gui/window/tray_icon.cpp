/*
 * Shows the application in the notification area and passes menu choices, left clicks and balloon
 * clicks on as signals, so the owner must connect them for anything to happen. In the other
 * direction the owner pushes state in through the setters, which change the texts and the icon.
 * Both icon forms are made once in the constructor and swapped later.
 */
#include "gui/window/tray_icon.h"

#include <QPainter>
#include <QPixmap>

#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"

namespace kestrova::gui {
namespace {

// The icon with a red disc and "!" in its lower right quarter.
QIcon withWarningMark(const QIcon& icon) {
  constexpr int kSize = 64;
  QPixmap pixmap = icon.pixmap(kSize, kSize);
  // An icon without a usable image yields a null pixmap, which QPainter cannot draw on; a
  // transparent one still carries the mark.
  if (pixmap.isNull()) {
    pixmap = QPixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
  }
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // With kSize 64 the square starts at 30 and is 34 wide, so it ends exactly at the pixmap's edge,
  // 64.
  const QRect mark(kSize / 2 - 2, kSize / 2 - 2, kSize / 2 + 2, kSize / 2 + 2);
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(colorDanger);
  // Drawn one pixel inside the square to leave room for the white outline.
  painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(kSize / 3);
  painter.setFont(font);
  painter.drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
  return QIcon(pixmap);
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent)
    : QObject(parent), plain_(icon), warningIcon_(withWarningMark(icon)) {
  icon_.setIcon(plain_);
  icon_.setToolTip(mainWindowTitle());
  stateLine_ = menu_.addAction(mainWindowTitle());
  // Disabled because the line only displays the state and has no action.
  stateLine_->setEnabled(false);
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("立即备份全部"), this, &TrayIcon::BackupAllRequested);
  watchAction_ = menu_.addAction(QStringLiteral("启动监控"), this, &TrayIcon::WatchToggleRequested);
  menu_.addAction(QStringLiteral("打开主界面"), this, &TrayIcon::ShowRequested);
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("退出"), this, &TrayIcon::ExitRequested);
  // The icon does not take ownership of the menu. menu_ is declared before icon_, so the icon is
  // destroyed first and never points to a dead menu.
  icon_.setContextMenu(&menu_);
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click opens the window; other activations, such as the one for the
            // context menu, are ignored here.
            if (reason == QSystemTrayIcon::Trigger) emit ShowRequested();
          });
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, &TrayIcon::BalloonClicked);
  icon_.show();
}

TrayIcon::~TrayIcon() { icon_.hide(); }

void TrayIcon::ShowInformation(const QString& title, const QString& text) {
  showBalloon(QSystemTrayIcon::Information, title, text);
}

void TrayIcon::ShowError(const QString& title, const QString& text) {
  showBalloon(QSystemTrayIcon::Critical, title, text);
}

void TrayIcon::SetState(const QString& line) {
  stateLine_->setText(line);
  icon_.setToolTip(mainWindowTitle() + QStringLiteral("\n") + line);
}

void TrayIcon::SetWarning(bool warning) {
  // Repeated reports of the same state leave the icon untouched.
  if (warning == warning_) return;
  warning_ = warning;
  icon_.setIcon(warning ? warningIcon_ : plain_);
}

void TrayIcon::SetWatching(bool watching) {
  watchAction_->setText(watching ? QStringLiteral("停止监控") : QStringLiteral("启动监控"));
}

void TrayIcon::showBalloon(QSystemTrayIcon::MessageIcon kind, const QString& title,
                           const QString& text) {
  icon_.showMessage(title, text, kind);
  emit BalloonShown(kind, title, text);
}

}  // namespace kestrova::gui
