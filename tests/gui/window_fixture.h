#pragma once
// A main window over an in-process service in an isolated home, driven offscreen by the
// texts a user sees. Message boxes are recorded instead of shown.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "gui/prompts.h"
#include "service/service_fixture.h"

namespace kestrova::testing {

class WindowTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    gui::Prompts::SetAnswerer([this](const gui::Prompt& prompt) { prompts.push_back(prompt); });
  }
  void TearDown() override {
    window.reset();
    gui::Prompts::SetAnswerer(nullptr);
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

  QPushButton* Button(const QString& text) const {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  void Click(const QString& text) const {
    if (QPushButton* button = Button(text)) QTest::mouseClick(button, Qt::LeftButton);
  }

  QPlainTextEdit* LogView(int page) const {
    auto* tabs = window->findChild<QTabWidget*>();
    return tabs != nullptr ? tabs->widget(page)->findChild<QPlainTextEdit*>() : nullptr;
  }
  QString UserPane() const { return LogView(0)->toPlainText(); }
  QString BackendPane() const { return LogView(1)->toPlainText(); }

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
};

}  // namespace kestrova::testing
