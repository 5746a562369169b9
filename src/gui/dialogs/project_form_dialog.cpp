/*
 * Builds the project form from a set of values and reads it back for three uses: submitting,
 * previewing the rules and explaining one path. typedValues is the single reader of the fields;
 * submit stores its result and hands it to the callback, while typedDraft adapts it for the two
 * checks. Each check copies its draft into a job and disables its button until the answer arrives,
 * so later typing cannot alter a running check. The format box exists only when a format was
 * passed in, and its absence marks the form as an edit.
 */
#include "gui/dialogs/project_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "base/csv.h"
#include "base/text.h"
#include "gui/dialogs/rules_preview_dialog.h"
#include "gui/jobs/jobs.h"
#include "gui/widgets/widget_factories.h"
#include "gui/shell/folder_picker.h"
#include "gui/widgets/palette.h"
#include "gui/dialogs/operation_dialog.h"
#include "gui/shell/prompts.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/selection_text.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

QLineEdit* lineEdit(const std::string& text) { return new QLineEdit(toQString(text)); }

// A label above a number edit with spin buttons; the value is clamped into the range.
QWidget* numberCell(const QString& label, QSpinBox*& edit, int minimum, int maximum, int step,
                    int64_t value) {
  // The new spin box is handed back through the reference parameter, so the caller's member is set
  // here, before anything reads it.
  auto* cell = new QWidget;
  auto* stack = new QVBoxLayout(cell);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  edit = new QSpinBox;
  QLabel* caption = colouredLabel(label, colorMuted);
  caption->setBuddy(edit);
  stack->addWidget(caption);
  // The range must come before the value: a new spin box accepts only 0 to 99 and would cut a
  // larger value down.
  edit->setRange(minimum, maximum);
  edit->setSingleStep(step);
  // Clamped while still 64 bits wide, so the cast cannot wrap: 5000000000 with a maximum of 4096
  // becomes 4096.
  edit->setValue(static_cast<int>(std::clamp<int64_t>(value, minimum, maximum)));
  stack->addWidget(edit);
  return cell;
}

std::string trimmed(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

const QString kFollowGitignoreTip = QStringLiteral(
    "项目目录位于 git 仓库中时，备份 git 不忽略的所有文件，不论扩展名；"
    "排除目录、排除文件模式和最大文件大小仍然有效。");

}  // namespace

// The form data is moved into the member first, and the starting extensions are then copied from
// that member, not from the emptied parameter. This relies on the members' declaration order in
// the class.
ProjectFormDialog::ProjectFormDialog(QWidget* owner, const DialogContext& dialogContext,
                                     const QString& title, const QString& submitText,
                                     projectFormData formData, Submit submitAction)
    : QDialog(owner),
      context(dialogContext),
      data(std::move(formData)),
      startingExts(data.Settings.IncludeExt),
      onSubmit(std::move(submitAction)) {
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
  // Buttons in a dialog are auto-default unless told otherwise; without this, Enter in a field
  // could open the folder picker instead of submitting.
  chooseBtn->setAutoDefault(false);
  connect(chooseBtn, &QPushButton::clicked, this, &ProjectFormDialog::chooseRoot);
  rootRow->addWidget(chooseBtn);
  extsEdit = lineEdit(Join(data.Settings.IncludeExt, ","));
  // A project with no name list set shows the default names, while a list that is set but empty
  // shows a blank field. The default is dereferenced even when the project has its own list, so
  // the service's defaults must always carry one.
  namesEdit = lineEdit(
      Join(data.Settings.IncludeNames.value_or(*Service::NewProjectDefaults().IncludeNames), ","));
  excludeDirsEdit = lineEdit(Join(data.Settings.ExcludeDirs, ","));
  excludeGlobsEdit = lineEdit(Join(data.Settings.ExcludeFileGlobs, ","));
  // The label's buddy is the edit even when a row places a whole layout, as the folder row does
  // with its button; a null layout means the edit fills the cell itself.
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
  addRow(3, QStringLiteral("按文件名选择"), namesEdit, nullptr);
  addRow(4, QStringLiteral("排除目录"), excludeDirsEdit, nullptr);
  addRow(5, QStringLiteral("排除文件模式"), excludeGlobsEdit, nullptr);
  // Left null for an edit; typedValues then keeps the incoming format, and typedDraft reports an
  // edit.
  if (data.Format != 0) {
    formatChoiceBox = makeFormatChoice(data.Format);
    QLabel* caption = colouredLabel(QStringLiteral("存储格式"), colorMuted);
    caption->setBuddy(formatChoiceBox);
    form->addWidget(caption, 6, 0);
    form->addWidget(formatChoiceBox, 6, 1);
  }
  form->setColumnStretch(1, 1);
  box->addLayout(form);

  auto* advanced = new QGroupBox(QStringLiteral("高级规则"));
  auto* grid = new QGridLayout(advanced);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setSpacing(6);
  // The limits also apply to stored settings: a scan interval of 10 seconds appears as 30, and
  // that is what typedValues reads back and submit passes on.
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
  grid->addWidget(followSymlinksBox, 2, 0);
  followGitignoreBox = new QCheckBox(QStringLiteral("遵循 .gitignore"));
  followGitignoreBox->setToolTip(kFollowGitignoreTip);
  followGitignoreBox->setChecked(data.Settings.FollowGitignore);
  grid->addWidget(followGitignoreBox, 2, 1);
  box->addWidget(advanced);
  box->addWidget(buildRulesCheck());
  box->addStretch(1);

  QPushButton* submitBtn = addButtonRow(*this, *box, submitText);
  connect(submitBtn, &QPushButton::clicked, this, &ProjectFormDialog::submit);
  // The fixed minimum would let the layout squeeze the fields below their height (a first
  // showing caps a window at two thirds of the screen).
  setMinimumSize(minimumSize().expandedTo(box->minimumSize()));
}

// Creates the path field, the answer label and the two check buttons that explainPath and
// previewRules later use; the group has no parent until the caller adds it to its layout.
QWidget* ProjectFormDialog::buildRulesCheck() {
  auto* group = new QGroupBox(QStringLiteral("检查规则"));
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setSpacing(6);
  pathEdit = new QLineEdit;
  pathEdit->setPlaceholderText(QStringLiteral("项目中的文件或文件夹，例如 src/main.go"));
  pathEdit->installEventFilter(this);  // Enter asks, rather than saving the form
  QLabel* caption = colouredLabel(QStringLiteral("检查路径"), colorMuted);
  caption->setBuddy(pathEdit);
  explainBtn = new QPushButton(QStringLiteral("为什么？"));
  explainBtn->setAutoDefault(false);
  explainBtn->setToolTip(QStringLiteral("按当前填写的规则，说明这个路径为什么会或不会被备份"));
  connect(explainBtn, &QPushButton::clicked, this, &ProjectFormDialog::explainPath);
  grid->addWidget(caption, 0, 0);
  grid->addWidget(pathEdit, 0, 1);
  grid->addWidget(explainBtn, 0, 2);
  explanationLabel = makeHint(QString());
  explanationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The label takes no room until the first question; explainPath shows it, and hides it again
  // when no answer comes.
  explanationLabel->hide();
  grid->addWidget(explanationLabel, 1, 1, 1, 2);

  previewBtn = new QPushButton(QStringLiteral("预览规则"));
  previewBtn->setAutoDefault(false);
  connect(previewBtn, &QPushButton::clicked, this, &ProjectFormDialog::previewRules);
  grid->addWidget(previewBtn, 2, 0);
  grid->addWidget(makeHint(QStringLiteral("扫描项目目录，列出按当前规则会备份和不会备份的文件"
                                          "（只读取，不写入）。")),
                  2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  return group;
}

// Watches only the path field. Returning true consumes the key, so it never reaches the dialog's
// default button; everything else takes the normal route. The two codes are the main Enter key and
// the one on the number pad.
bool ProjectFormDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pathEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      explainPath();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Starts from a copy of the stored data, so settings without a field in the form pass through
// unchanged. Nothing is validated here: a blank extension list comes back empty, and it is
// typedDraft that replaces it.
projectFormData ProjectFormDialog::typedValues() const {
  projectFormData typed = data;
  typed.Name = trimmed(nameEdit);
  typed.Root = trimmed(rootEdit);
  typed.Settings.IncludeExt = cleanStringsFromCSV(trimmed(extsEdit));
  // A blank name list selects no file by name.
  typed.Settings.IncludeNames = cleanStringsFromCSV(trimmed(namesEdit));
  typed.Settings.ExcludeDirs = cleanStringsFromCSV(trimmed(excludeDirsEdit));
  typed.Settings.ExcludeFileGlobs = cleanStringsFromCSV(trimmed(excludeGlobsEdit));
  // A number typed but not yet committed by the spin box counts as well.
  for (QSpinBox* edit : {maxFileEdit, keepRecentEdit, scanIntervalEdit, debounceEdit}) {
    edit->interpretText();
  }
  typed.Settings.MaxFileMB = maxFileEdit->value();
  typed.Settings.KeepRecent = keepRecentEdit->value();
  typed.Settings.ScanIntervalSecs = scanIntervalEdit->value();
  typed.Settings.DebounceSeconds = debounceEdit->value();
  typed.Settings.FollowSymlinks = followSymlinksBox->isChecked();
  typed.Settings.FollowGitignore = followGitignoreBox->isChecked();
  if (formatChoiceBox != nullptr) typed.Format = formatChoice(*formatChoiceBox);
  return typed;
}

// The substitute comes from the starting list and not from the stored data, because a refused
// submit may already have stored an empty one. With a form opened on go and md, clearing the field
// still checks the folder with go and md.
RulesDraft ProjectFormDialog::typedDraft() const {
  projectFormData typed = typedValues();
  if (typed.Settings.IncludeExt.empty()) typed.Settings.IncludeExt = startingExts;
  return RulesDraft{.Root = std::move(typed.Root),
                    .Settings = std::move(typed.Settings),
                    .Edit = formatChoiceBox == nullptr};
}

// Tests only that some text is there, not that the folder exists; both checks call it before they
// build a draft or disable a button.
bool ProjectFormDialog::rootTyped(const QString& title) {
  if (!rootEdit->text().trimmed().isEmpty()) return true;
  Prompts::Warning(this, title, QStringLiteral("请先填写项目目录。"));
  return false;
}

// The button stays disabled while the job runs, so one form has at most one preview under way.
void ProjectFormDialog::previewRules() {
  if (!rootTyped(QStringLiteral("预览规则"))) return;
  const RulesDraft draft = typedDraft();
  previewBtn->setEnabled(false);
  context.jobs.Run<Result<RulesPreview>>(
      this,
      [&service = context.service, draft](const OperationControl&) {
        return service.PreviewRules(draft);
      },
      [this, draft](Result<RulesPreview> preview) {
        // Enabled before the result is looked at, so a failed preview can be tried again.
        previewBtn->setEnabled(true);
        if (!preview) {
          Prompts::Error(this, QStringLiteral("预览规则"), errorSentence(preview.error()),
                         toQString(preview.error().Message()));
          return;
        }
        // Receives the same draft that was scanned, so the listing and its rules match even if the
        // fields have changed since.
        RulesPreviewDialog shown(this, *preview, draft);
        shown.exec();
      });
}

// Reached from the button and from eventFilter. A disabled button does not stop the key press,
// which is why its state is tested here as well.
void ProjectFormDialog::explainPath() {
  if (!explainBtn->isEnabled()) return;  // Enter while the last answer is still coming
  if (!rootTyped(QStringLiteral("检查路径"))) return;
  const std::string path = trimmed(pathEdit);
  explanationLabel->show();
  // A missing path is answered in the label, without a message box, and before the button is
  // disabled, since no job would enable it again.
  if (path.empty()) {
    explanationLabel->setText(QStringLiteral("请先填写要检查的路径。"));
    return;
  }
  const RulesDraft draft = typedDraft();
  explainBtn->setEnabled(false);
  explanationLabel->setText(QStringLiteral("正在检查…"));
  context.jobs.Run<Result<std::vector<PathExplanation>>>(
      this,
      [&service = context.service, draft, path](const OperationControl&) {
        return service.ExplainDraftPaths(draft, {path});
      },
      [this, maxFileMB = draft.Settings.MaxFileMB](Result<std::vector<PathExplanation>> answers) {
        explainBtn->setEnabled(true);
        // The failure test must come first, as a failed result has no list to look into. An empty
        // list only clears the label; a failure also shows its message.
        if (!answers || answers->empty()) {
          explanationLabel->clear();
          explanationLabel->hide();
          if (!answers) {
            Prompts::Error(this, QStringLiteral("检查路径"), errorSentence(answers.error()),
                           toQString(answers.error().Message()));
          }
          return;
        }
        // One path was asked, so the first answer is the one wanted.
        explanationLabel->setText(explanationText(answers->front(), maxFileMB));
      });
}

// A picker closed without a choice leaves the typed folder as it was.
void ProjectFormDialog::chooseRoot() {
  const PickedFolder picked =
      pickFolderWithInitial(this, QStringLiteral("选择项目目录"), rootEdit->text());
  if (picked.chosen) rootEdit->setText(picked.path);
}

// The values are stored before the callback judges them, so Data() returns the latest attempt even
// after a refusal. The dialog is accepted only on success; on failure the fields are not touched
// and the user can correct them and submit again.
void ProjectFormDialog::submit() {
  data = typedValues();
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
