#pragma once
// A main window over an in-process service in an isolated home, driven offscreen by the
// texts a user sees. Message boxes, folder choosers and the desktop's opener are recorded
// and answered instead of shown; a dialog that another one runs modally is acted on once shown.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/shell/opener.h"
#include "gui/shell/folder_picker.h"
#include "gui/window/main_window.h"
#include "gui/shell/prompts.h"
#include "service/service_fixture.h"
#include "ui_dispatch.h"

namespace kestrova::testing {

class WindowTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    gui::Prompts::SetAnswerer([this](const gui::Prompt& prompt) { prompts.push_back(prompt); });
    gui::Prompts::SetQuestionAnswerer([this](const gui::Prompt& prompt) {
      questions.push_back(prompt);
      return questionReply;
    });
    gui::SetFolderPickerAnswerer([this](const QString& title, const QString& initialPath) {
      pickerCalls.push_back({title, initialPath});
      if (pickedFolders.empty()) return gui::PickedFolder{};
      gui::PickedFolder picked = pickedFolders.front();
      pickedFolders.pop_front();
      return picked;
    });
    gui::Opener::SetRecorder([this](const QString& path) {
      opened.push_back(path);
      return true;
    });
    // The window never waits for the disk or the network: every service call that an event
    // leads to (a click, a timer, a result handed back) runs off the UI thread. The test's
    // own calls, made outside event delivery, are not the window's.
    service->SetCallObserver([this](std::string_view operation) {
      if (QThread::currentThread() != qApp->thread() || uiDispatchDepth() == 0) return;
      const std::lock_guard lock(uiCallsMutex);
      uiCalls.emplace_back(operation);
    });
  }
  void TearDown() override {
    {
      const std::lock_guard lock(uiCallsMutex);
      for (const std::string& operation : uiCalls) {
        ADD_FAILURE() << "service call on the UI thread: " << operation;
      }
    }
    window.reset();
    service->SetCallObserver(nullptr);
    gui::Prompts::SetAnswerer(nullptr);
    gui::Prompts::SetQuestionAnswerer(nullptr);
    gui::SetFolderPickerAnswerer(nullptr);
    gui::Opener::SetRecorder(nullptr);
    ServiceTest::TearDown();
  }

  // Builds and starts the window; `tray` says whether the desktop has a notification area.
  void StartWindow(bool startHidden = false, bool tray = true, bool listen = false) {
    window = std::make_unique<gui::uiMainWindow>(
        *service, startHidden,
        gui::DesktopEnvironment{.trayAvailable = [tray] { return tray; },
                                .listenForActivation = listen,
                                .checkForUpdatesAtStart = checkForUpdatesAtStart,
                                .startUpdate = startUpdate});
    ended = std::make_unique<QSignalSpy>(window.get(), &gui::uiMainWindow::Ended);
    shown = std::make_unique<QSignalSpy>(window.get(), &gui::uiMainWindow::ProjectsShown);
    auto started = window->Start();
    ASSERT_TRUE(started.has_value()) << started.error().Message();
    ASSERT_TRUE(ProjectsShown());
  }

  // Waits until the project list has been read and shown once more than `before` times.
  bool ProjectsShown(qsizetype before = 0) const {
    return WaitFor([&] { return shown->size() > before; });
  }
  // Runs `act` (which reads the project list again) and waits until the list is shown.
  template <typename Act>
  bool AndProjectsShown(Act act) const {
    const qsizetype before = shown->size();
    act();
    return ProjectsShown(before);
  }
  // Presses "▶ 启动监控" and waits until the watch runs (its button then says so).
  bool StartWatching() const {
    Click(QStringLiteral("▶ 启动监控"));
    return WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); });
  }
  bool HasButton(const QString& text) const {
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == text) return true;
    }
    return false;
  }
  // Waits until no watch run is under way (a stopped run has returned).
  bool WatchEnded() const {
    return WaitFor([&] { return !window->Watch().RunUnderWay(); });
  }

  QPushButton* Button(const QString& text) const { return ButtonIn(*window, text); }

  void Click(const QString& text) const {
    if (QPushButton* button = Button(text)) QTest::mouseClick(button, Qt::LeftButton);
  }

  QPlainTextEdit* LogView(int page) const {
    auto* tabs = window->findChild<QTabWidget*>();
    return tabs != nullptr ? tabs->widget(page)->findChild<QPlainTextEdit*>() : nullptr;
  }
  QString UserPane() const { return LogView(0)->toPlainText(); }
  // The user pane without the time in front of each line.
  QString UserMessages() const {
    static const QRegularExpression time(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "),
                                         QRegularExpression::MultilineOption);
    return UserPane().remove(time);
  }
  QString BackendPane() const { return LogView(1)->toPlainText(); }

  // Runs `act` on the next modal dialog once it is open (a dialog's exec blocks the test; what
  // it shows may be read off the UI thread first). Gives up after a few seconds.
  template <typename Act>
  static void OnNextDialog(Act act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr && ++*ticks <= 500) return;
      timer->stop();
      timer->deleteLater();
      if (dialog == nullptr) {
        ADD_FAILURE() << "no dialog open";
        return;
      }
      act(*dialog);
    });
    timer->start(10);
  }

  // Once a dialog of type `D` is shown modally, runs `act` on it (which must close it). Gives
  // up after a few seconds, so that a dialog that never comes cannot reach a later test.
  template <typename D>
  static void WhenShown(std::function<void(D&)> act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks] {
      if (++*ticks > 500) {
        timer->stop();
        timer->deleteLater();
        return;
      }
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<D*>(widget);
        if (dialog != nullptr && dialog->isVisible()) {
          timer->stop();
          timer->deleteLater();
          act(*dialog);
          return;
        }
      }
    });
    timer->start(10);
  }

  static bool HasLabel(const QWidget& parent, const QString& text) {
    for (const QLabel* label : parent.findChildren<QLabel*>()) {
      if (label->text() == text) return true;
    }
    return false;
  }

  static QPushButton* ButtonIn(const QWidget& parent, const QString& text) {
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  // Lets the event loop run until `done` holds (false after `ms`).
  template <typename Done>
  static bool WaitFor(Done done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
  }

  // Most tests leave the update server alone; the update tests ask for the start-up check.
  bool checkForUpdatesAtStart = false;
  std::function<Status(const UpdateCheckInfo&)> startUpdate;  // empty: the service's hand-over
  std::unique_ptr<gui::uiMainWindow> window;
  std::mutex uiCallsMutex;
  std::vector<std::string> uiCalls;  // operations the window called on the UI thread
  std::unique_ptr<QSignalSpy> ended;
  std::unique_ptr<QSignalSpy> shown;  // ProjectsShown
  std::vector<gui::Prompt> prompts;
  std::vector<gui::Prompt> questions;
  bool questionReply = true;
  std::deque<gui::PickedFolder> pickedFolders;  // the chooser's answers, in turn; then cancel
  std::vector<std::pair<QString, QString>> pickerCalls;  // title, initial path
  std::vector<QString> opened;
};

}  // namespace kestrova::testing
