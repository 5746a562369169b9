#pragma once
// The icon in the notification area with its menu and balloons.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace kestrova::gui {

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  TrayIcon(const QIcon& icon, QObject* parent);
  ~TrayIcon() override;

  void ShowInformation(const QString& title, const QString& text);
  void ShowError(const QString& title, const QString& text);
  QMenu& Menu() { return menu_; }

 signals:
  // "打开主界面", a left click on the icon, or a click on a balloon.
  void ShowRequested();
  // "退出".
  void ExitRequested();
  // A balloon was shown (also where the desktop draws none).
  void BalloonShown(QSystemTrayIcon::MessageIcon kind, const QString& title, const QString& text);

 private:
  void showBalloon(QSystemTrayIcon::MessageIcon kind, const QString& title, const QString& text);

  QMenu menu_;
  QSystemTrayIcon icon_;
};

}  // namespace kestrova::gui
