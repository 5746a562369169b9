#include "gui/dialogs/project_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "base/csv.h"
#include "base/text.h"
#include "gui/widgets/widget_factories.h"
#include "gui/shell/folder_picker.h"
#include "gui/widgets/palette.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"

namespace kestrova::gui {
namespace {

QLineEdit* lineEdit(const std::string& text) { return new QLineEdit(toQString(text)); }

// A label above a number edit with spin buttons; the value is clamped into the range.
QWidget* numberCell(const QString& label, QSpinBox*& edit, int minimum, int maximum, int step,
                    int64_t value) {
  auto* cell = new QWidget;
  auto* stack = new QVBoxLayout(cell);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  edit = new QSpinBox;
  QLabel* caption = colouredLabel(label, colorMuted);
  caption->setBuddy(edit);
  stack->addWidget(caption);
  edit->setRange(minimum, maximum);
  edit->setSingleStep(step);
  edit->setValue(static_cast<int>(std::clamp<int64_t>(value, minimum, maximum)));
  stack->addWidget(edit);
  return cell;
}

std::string trimmed(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

}  // namespace

ProjectFormDialog::ProjectFormDialog(QWidget* owner, const QString& title,
                                     const QString& submitText, projectFormData formData,
                                     Submit submitAction)
    : QDialog(owner), data(std::move(formData)), onSubmit(std::move(submitAction)) {
  setWindowTitle(title);
  setMinimumSize(620, 500);
  setSizeGripEnabled(true);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(10);

  auto* form = new QGridLayout;
  form->setContentsMargins(9, 9, 9, 9);
  form->setSpacing(6);
  nameEdit = lineEdit(data.Name);
  rootEdit = lineEdit(data.Root);
  auto* rootRow = new QHBoxLayout;
  rootRow->setContentsMargins(0, 0, 0, 0);
  rootRow->setSpacing(8);
  rootRow->addWidget(rootEdit, 1);
  auto* chooseBtn = new QPushButton(QStringLiteral("📁 选择目录"));
  chooseBtn->setAutoDefault(false);
  connect(chooseBtn, &QPushButton::clicked, this, &ProjectFormDialog::chooseRoot);
  rootRow->addWidget(chooseBtn);
  extsEdit = lineEdit(Join(data.Settings.IncludeExt, ","));
  excludeDirsEdit = lineEdit(Join(data.Settings.ExcludeDirs, ","));
  excludeGlobsEdit = lineEdit(Join(data.Settings.ExcludeFileGlobs, ","));
  const auto addRow = [form](int row, const QString& label, QLineEdit* edit, QLayout* cell) {
    QLabel* caption = colouredLabel(label, colorMuted);
    caption->setBuddy(edit);  // screen readers announce the edit by its label
    form->addWidget(caption, row, 0);
    if (cell != nullptr) {
      form->addLayout(cell, row, 1);
    } else {
      form->addWidget(edit, row, 1);
    }
  };
  addRow(0, QStringLiteral("项目名称"), nameEdit, nullptr);
  addRow(1, QStringLiteral("项目目录"), rootEdit, rootRow);
  addRow(2, QStringLiteral("包含后缀"), extsEdit, nullptr);
  addRow(3, QStringLiteral("排除目录"), excludeDirsEdit, nullptr);
  addRow(4, QStringLiteral("排除文件模式"), excludeGlobsEdit, nullptr);
  if (data.Format != 0) {
    formatChoiceBox = makeFormatChoice(data.Format);
    QLabel* caption = colouredLabel(QStringLiteral("存储格式"), colorMuted);
    caption->setBuddy(formatChoiceBox);
    form->addWidget(caption, 5, 0);
    form->addWidget(formatChoiceBox, 5, 1);
  }
  form->setColumnStretch(1, 1);
  box->addLayout(form);

  auto* advanced = new QGroupBox(QStringLiteral("高级规则"));
  auto* grid = new QGridLayout(advanced);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setSpacing(6);
  grid->addWidget(numberCell(QStringLiteral("最大文件大小(MB)"), maxFileEdit, 1, 4096, 1,
                             data.Settings.MaxFileMB), 0, 0);
  grid->addWidget(numberCell(QStringLiteral("保留版本数"), keepRecentEdit, 1, 100000, 10,
                             data.Settings.KeepRecent), 0, 1);
  grid->addWidget(numberCell(QStringLiteral("项目扫描间隔(秒)"), scanIntervalEdit, 30, 86400,
                             30, data.Settings.ScanIntervalSecs), 1, 0);
  grid->addWidget(numberCell(QStringLiteral("项目防抖时间(秒)"), debounceEdit, 5, 600, 5,
                             data.Settings.DebounceSeconds), 1, 1);
  followSymlinksBox = new QCheckBox(QStringLiteral("跟随符号链接"));
  followSymlinksBox->setChecked(data.Settings.FollowSymlinks);
  grid->addWidget(followSymlinksBox, 2, 0, 1, 2);
  box->addWidget(advanced);
  box->addStretch(1);

  QPushButton* submitBtn = addButtonRow(*this, *box, submitText);
  connect(submitBtn, &QPushButton::clicked, this, &ProjectFormDialog::submit);
}

void ProjectFormDialog::chooseRoot() {
  const PickedFolder picked =
      pickFolderWithInitial(this, QStringLiteral("选择项目目录"), rootEdit->text());
  if (picked.chosen) rootEdit->setText(picked.path);
}

void ProjectFormDialog::submit() {
  data.Name = trimmed(nameEdit);
  data.Root = trimmed(rootEdit);
  data.Settings.IncludeExt = cleanStringsFromCSV(trimmed(extsEdit));
  data.Settings.ExcludeDirs = cleanStringsFromCSV(trimmed(excludeDirsEdit));
  data.Settings.ExcludeFileGlobs = cleanStringsFromCSV(trimmed(excludeGlobsEdit));
  // A number typed but not yet committed by the spin box counts as well.
  for (QSpinBox* edit : {maxFileEdit, keepRecentEdit, scanIntervalEdit, debounceEdit}) {
    edit->interpretText();
  }
  data.Settings.MaxFileMB = maxFileEdit->value();
  data.Settings.KeepRecent = keepRecentEdit->value();
  data.Settings.ScanIntervalSecs = scanIntervalEdit->value();
  data.Settings.DebounceSeconds = debounceEdit->value();
  data.Settings.FollowSymlinks = followSymlinksBox->isChecked();
  if (formatChoiceBox != nullptr) data.Format = formatChoice(*formatChoiceBox);
  if (Status submitted = onSubmit(data); !submitted) {
    // A question answered No keeps the form open with nothing more to say.
    if (!submitted.error().Is(ErrCancelled)) {
      Prompts::Error(this, windowTitle(), errorSentence(submitted.error()),
                     toQString(submitted.error().Message()));
    }
    return;
  }
  accept();
}

}  // namespace kestrova::gui
