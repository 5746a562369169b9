#pragma once
// The dialog that adds or edits a project: its name, folder, rules and timings. It closes only
// when the submit action accepted the values; a refusal is shown in the dialog, which keeps
// everything typed. The rules as typed can be tried on the folder before saving: a preview of
// what they take, and why one path is or is not backed up (both read the disk, as jobs).

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "gui/dialogs/dialog_context.h"
#include "service/service_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kestrova::gui {

// The lists are edited as comma-separated text; blank pieces are dropped.
struct projectFormData {
  std::string Name;
  std::string Root;
  ProjectSettings Settings;
  // The repository format of a new project's backup folder (1 or 2); 0: no choice (an edit).
  int64_t Format = 0;
};

class ProjectFormDialog : public QDialog {
  Q_OBJECT

 public:
  using Submit = std::function<Status(const projectFormData&)>;

  ProjectFormDialog(QWidget* owner, const DialogContext& context, const QString& title,
                    const QString& submitText, projectFormData data, Submit onSubmit);

  // The values as last submitted (trimmed).
  const projectFormData& Data() const { return data; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildRulesCheck();
  void chooseRoot();
  void submit();
  // The values as the fields hold them now, trimmed.
  projectFormData typedValues() const;
  // The folder and rules as typed; a blank extension list stands for the one the form began
  // with, as saving it would.
  RulesDraft typedDraft() const;
  // Warns with `title` when no folder is typed yet.
  bool rootTyped(const QString& title);
  void previewRules();
  void explainPath();

  DialogContext context;
  projectFormData data;
  const std::vector<std::string> startingExts;  // what a blank extension list keeps
  Submit onSubmit;
  QLineEdit* nameEdit = nullptr;
  QLineEdit* rootEdit = nullptr;
  QLineEdit* extsEdit = nullptr;
  QLineEdit* namesEdit = nullptr;
  QLineEdit* excludeDirsEdit = nullptr;
  QLineEdit* excludeGlobsEdit = nullptr;
  QSpinBox* maxFileEdit = nullptr;
  QSpinBox* keepRecentEdit = nullptr;
  QSpinBox* scanIntervalEdit = nullptr;
  QSpinBox* debounceEdit = nullptr;
  QCheckBox* followSymlinksBox = nullptr;
  QCheckBox* followGitignoreBox = nullptr;
  QLineEdit* pathEdit = nullptr;  // the path to explain
  QLabel* explanationLabel = nullptr;
  QPushButton* explainBtn = nullptr;
  QPushButton* previewBtn = nullptr;
  QComboBox* formatChoiceBox = nullptr;  // only for a new project
};

}  // namespace kestrova::gui
