#pragma once
// A main window over an in-process service in an isolated home, driven offscreen by the
// texts a user sees. Message boxes, folder choosers and the desktop's opener are recorded
// and answered instead of shown.

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gui/shell/opener.h"
#include "gui/shell/folder_picker.h"
#include "gui/window/main_window.h"
#include "gui/shell/prompts.h"
#include "service/service_fixture.h"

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
  }
  void TearDown() override {
    window.reset();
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
    auto started = window->Start();
    ASSERT_TRUE(started.has_value()) << started.error().Message();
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
  QString BackendPane() const { return LogView(1)->toPlainText(); }

  // Runs `act` on the next modal dialog once it is open (a dialog's exec blocks the test).
  template <typename Act>
  static void OnNextDialog(Act act) {
    QTimer::singleShot(0, [act] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        ADD_FAILURE() << "no dialog open";
        return;
      }
      act(*dialog);
    });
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
  std::unique_ptr<QSignalSpy> ended;
  std::vector<gui::Prompt> prompts;
  std::vector<gui::Prompt> questions;
  bool questionReply = true;
  std::deque<gui::PickedFolder> pickedFolders;  // the chooser's answers, in turn; then cancel
  std::vector<std::pair<QString, QString>> pickerCalls;  // title, initial path
  std::vector<QString> opened;
};

}  // namespace kestrova::testing
