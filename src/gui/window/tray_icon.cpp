#include "gui/window/tray_icon.h"

#include "gui/widgets/qt_text.h"

namespace kestrova::gui {

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent) : QObject(parent) {
  icon_.setIcon(icon);
  icon_.setToolTip(mainWindowTitle());
  menu_.addAction(QStringLiteral("打开主界面"), this, &TrayIcon::ShowRequested);
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("退出"), this, &TrayIcon::ExitRequested);
  icon_.setContextMenu(&menu_);
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) emit ShowRequested();
          });
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, &TrayIcon::ShowRequested);
  icon_.show();
}

TrayIcon::~TrayIcon() { icon_.hide(); }

void TrayIcon::ShowInformation(const QString& title, const QString& text) {
  showBalloon(QSystemTrayIcon::Information, title, text);
}

void TrayIcon::ShowError(const QString& title, const QString& text) {
  showBalloon(QSystemTrayIcon::Critical, title, text);
}

void TrayIcon::showBalloon(QSystemTrayIcon::MessageIcon kind, const QString& title,
                           const QString& text) {
  icon_.showMessage(title, text, kind);
  emit BalloonShown(kind, title, text);
}

}  // namespace kestrova::gui
