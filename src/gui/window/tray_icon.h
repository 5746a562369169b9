#pragma once
// The icon in the notification area with its menu and balloons. Its menu says the state in
// one line and offers backing up every project and starting or stopping the watch; the icon
// takes a warning form while a project's backups fail.

#include <QAction>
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

  // The state line of the menu and the icon's tooltip.
  void SetState(const QString& line);
  // The warning form of the icon while `warning`, else the plain one.
  void SetWarning(bool warning);
  bool Warning() const { return warning_; }
  // The watch item says what pressing it does.
  void SetWatching(bool watching);

 signals:
  // "打开主界面", or a left click on the icon.
  void ShowRequested();
  // A click on a balloon.
  void BalloonClicked();
  // "立即备份全部".
  void BackupAllRequested();
  // "启动监控" or "停止监控".
  void WatchToggleRequested();
  // "退出".
  void ExitRequested();
  // A balloon was shown (also where the desktop draws none).
  void BalloonShown(QSystemTrayIcon::MessageIcon kind, const QString& title, const QString& text);

 private:
  void showBalloon(QSystemTrayIcon::MessageIcon kind, const QString& title, const QString& text);

  QIcon plain_;
  QIcon warningIcon_;
  bool warning_ = false;
  QMenu menu_;
  QAction* stateLine_ = nullptr;
  QAction* watchAction_ = nullptr;
  QSystemTrayIcon icon_;
};

}  // namespace kestrova::gui
