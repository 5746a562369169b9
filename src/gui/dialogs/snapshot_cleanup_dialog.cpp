/*
 * Offers four fixed keep counts as radio buttons and returns the chosen one, without deleting
 * anything itself. Each count doubles as its button's id in the group, so Mode needs no table to
 * turn the checked button into a number. The free function reads Mode only after the dialog was
 * accepted.
 */
#include "gui/dialogs/snapshot_cleanup_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/widgets/widget_factories.h"

namespace kestrova::gui {
namespace {

// Must equal one of the counts in `choices`: otherwise no button starts checked and Mode returns
// -1, the id Qt gives for none.
constexpr int kDefaultKeep = 7;

}  // namespace

SnapshotCleanupDialog::SnapshotCleanupDialog(QWidget* owner, const QString& projectName,
                                             int totalSnapshots)
    : QDialog(owner) {
  setWindowTitle(QStringLiteral("清理版本 — %1").arg(projectName));
  setMinimumSize(420, 260);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(12);
  box->addWidget(makeHeading(QStringLiteral("当前共有 %1 个版本，请选择清理方式。").arg(totalSnapshots)));

  auto* group = new QGroupBox(QStringLiteral("清理范围"));
  auto* groupBox = new QVBoxLayout(group);
  groupBox->setContentsMargins(12, 12, 12, 12);
  groupBox->setSpacing(8);
  auto* stack = new QVBoxLayout;
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  modes = new QButtonGroup(this);
  // Text and number must agree, since the user sees only the text and the caller gets only the
  // number.
  const std::pair<const char*, int> choices[] = {{"全部清空", 0},
                                                 {"只保留最后 7 个版本", 7},
                                                 {"只保留最后 3 个版本", 3},
                                                 {"只保留最后 1 个版本", 1}};
  for (const auto& [text, keep] : choices) {
    auto* radio = new QRadioButton(QString::fromUtf8(text));
    radio->setChecked(keep == kDefaultKeep);
    // Qt picks an id of its own only when given -1, so 0 stays 0 and can stand for removing all.
    modes->addButton(radio, keep);
    stack->addWidget(radio, 0, Qt::AlignLeft | Qt::AlignTop);
  }
  groupBox->addLayout(stack);
  groupBox->addWidget(makeHint(QStringLiteral("清理会删除旧版本记录，并回收不再被任何版本引用的备份文件。")));
  box->addWidget(group);

  QHBoxLayout* buttons = makeButtonRow(9);
  buttons->addStretch(1);
  auto* cleanBtn = new QPushButton(QStringLiteral("🧹 清理"));
  cleanBtn->setDefault(true);
  auto* cancelBtn = new QPushButton(QStringLiteral("取消"));
  connect(cleanBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cleanBtn);
  buttons->addWidget(cancelBtn);
  box->addLayout(buttons);
}

int SnapshotCleanupDialog::Mode() const { return modes->checkedId(); }

std::optional<int> showSnapshotCleanupDialog(QWidget* owner, const QString& projectName,
                                             int totalSnapshots) {
  SnapshotCleanupDialog dialog(owner, projectName, totalSnapshots);
  // Closing the window or pressing Escape rejects the dialog just as the cancel button does, so
  // all three give no count.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Mode();
}

}  // namespace kestrova::gui
