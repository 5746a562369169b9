#pragma once
// The window fixture with questions and folder choices answered in advance.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "window_fixture.h"

namespace kestrova::testing {

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gui::Prompts::SetQuestionAnswerer([this](const gui::Prompt& prompt) {
      prompts.push_back(prompt);
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question " << prompt.text.toStdString();
        return false;
      }
      const bool yes = answers.front();
      answers.pop_front();
      return yes;
    });
    gui::SetFolderPickerAnswerer([this](const QString& title, const QString&) {
      folderTitles.push_back(title);
      if (folders.empty()) return gui::PickedFolder{};
      return gui::PickedFolder{folders.front(), true};
    });
  }
  void TearDown() override {
    gui::Prompts::SetQuestionAnswerer(nullptr);
    gui::SetFolderPickerAnswerer(nullptr);
    WindowTest::TearDown();
  }

  // Clicks the button with `text` inside `parent`.
  static void ClickIn(QWidget& parent, const QString& text) {
    for (QPushButton* button : parent.findChildren<QPushButton*>()) {
      if (button->text() == text && button->isVisible()) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no visible button " << text.toStdString();
  }

  const gui::Prompt& LastPrompt() const { return prompts.back(); }

  std::deque<bool> answers;  // Yes (true) or No for the next questions
  QStringList folders;       // the folder every chooser returns (none: cancelled)
  QStringList folderTitles;
};

}  // namespace kestrova::testing
