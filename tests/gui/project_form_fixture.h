#pragma once
// The window fixture with the project form's fields found by their labels, the project chosen
// in the list, and the form for editing it opened from the context menu.

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <string>

#include "gui/models/project_table_model.h"
#include "window_fixture.h"

namespace kestrova::testing {

class ProjectFormTest : public WindowTest {
 protected:
  // The editor that the label `text` names.
  template <typename Editor>
  static Editor* Field(const QDialog& dialog, const char* text) {
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text() == QString::fromUtf8(text)) {
        if (auto* editor = qobject_cast<Editor*>(label->buddy())) return editor;
      }
    }
    ADD_FAILURE() << "no field " << text;
    return nullptr;
  }
  static QLineEdit* Edit(const QDialog& dialog, const char* text) {
    return Field<QLineEdit>(dialog, text);
  }
  static QSpinBox* Number(const QDialog& dialog, const char* text) {
    return Field<QSpinBox>(dialog, text);
  }
  std::string CurrentName() const {
    auto* table = window->findChild<QTableView*>();
    const gui::projectRow* row =
        qobject_cast<gui::projectTableModel*>(table->model())->Row(table->currentIndex().row());
    return row != nullptr ? row->Name : std::string();
  }
  // "✏ 编辑项目" of the context menu.
  void EditSelected() {
    for (QMenu* menu : window->findChildren<QMenu*>()) {
      for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("✏ 编辑项目")) {
          action->trigger();
          return;
        }
      }
    }
    ADD_FAILURE() << "no edit item";
  }
};

}  // namespace kestrova::testing
