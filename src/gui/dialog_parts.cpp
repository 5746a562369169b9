/*
 * Builds the label and bottom button row that dialogs share, leaving the accept button's action to
 * the caller.
 */
#include "gui/dialog_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace kestrova::gui {

QLabel* colouredLabel(const QString& text, const QColor& colour, bool heading) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  if (heading) {
    QFont font = label->font();
    font.setPointSize(11);
    font.setBold(true);
    label->setFont(font);
  }
  // QColor::name() yields #rrggbb, so any transparency in the colour is dropped.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return label;
}

QPushButton* addButtonRow(QDialog& dialog, QBoxLayout& box, const QString& acceptText) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(9, 9, 9, 9);
  row->setSpacing(8);
  row->addStretch(1);
  auto* accept = new QPushButton(acceptText);
  accept->setDefault(true);
  accept->setAutoDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"));
  // A push button in a dialog is auto-default unless told otherwise; a focused cancel button would
  // then take Enter from the accept button.
  cancel->setAutoDefault(false);
  // QDialog turns Esc into reject() by itself.
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  row->addWidget(accept);
  row->addWidget(cancel);
  box.addLayout(row);
  // Only cancel is connected here; the caller must connect the returned button.
  return accept;
}

}  // namespace kestrova::gui
