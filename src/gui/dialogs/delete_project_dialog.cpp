/*
 * Asks for confirmation before a project is removed. The decision travels through `choice`, which
 * keeps its all-false default unless the confirm button is clicked, so cancelling, Esc and closing
 * the window need no handling of their own.
 */
#include "gui/dialogs/delete_project_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/widget_factories.h"
#include "gui/widgets/palette.h"

namespace kestrova::gui {

DeleteProjectDialog::DeleteProjectDialog(QWidget* owner, const QString& projectName)
    : QDialog(owner) {
  setWindowTitle(QStringLiteral("删除项目 — %1").arg(projectName));
  setMinimumSize(460, 230);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(12);
  box->addWidget(
      colouredLabel(QStringLiteral("确定删除项目“%1”吗？").arg(projectName), colorInk, true));
  box->addWidget(
      colouredLabel(QStringLiteral("默认只删除项目配置，不会删除已有备份数据。"), colorMuted));
  auto* stack = new QVBoxLayout;
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  removeBackupsBox = new QCheckBox(QStringLiteral("同时删除所有备份"));
  stack->addWidget(removeBackupsBox);
  stack->addWidget(colouredLabel(
      QStringLiteral("勾选后会一并删除该项目在备份目录中的全部版本数据，此操作不可恢复。"),
      colorDanger));
  box->addLayout(stack);
  box->addStretch(1);
  QPushButton* confirm = addButtonRow(*this, *box, QStringLiteral("🗑 确认删除"));
  connect(confirm, &QPushButton::clicked, this, [this] {
    // The checkbox is read only on confirmation: ticked and confirmed gives {true, true}, while
    // ticked and then cancelled stays {false, false}.
    choice = DeleteProjectChoice{removeBackupsBox->isChecked(), true};
    accept();
  });
}

// The result of exec() is not needed because Choice() already tells confirmation from cancelling.
// The dialog lives on the stack and is gone on return.
DeleteProjectChoice showDeleteProjectDialog(QWidget* owner, const QString& projectName) {
  DeleteProjectDialog dialog(owner, projectName);
  dialog.exec();
  return dialog.Choice();
}

}  // namespace kestrova::gui
