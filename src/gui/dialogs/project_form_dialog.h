#pragma once
// The dialog that adds or edits a project: its name, folder, rules and timings. It closes only
// when the submit action accepted the values; a refusal is shown in the dialog, which keeps
// everything typed.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"
#include "service/service_types.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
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

  ProjectFormDialog(QWidget* owner, const QString& title, const QString& submitText,
                    projectFormData data, Submit onSubmit);

  // The values as last submitted (trimmed).
  const projectFormData& Data() const { return data; }

 private:
  void chooseRoot();
  void submit();

  projectFormData data;
  Submit onSubmit;
  QLineEdit* nameEdit = nullptr;
  QLineEdit* rootEdit = nullptr;
  QLineEdit* extsEdit = nullptr;
  QLineEdit* excludeDirsEdit = nullptr;
  QLineEdit* excludeGlobsEdit = nullptr;
  QSpinBox* maxFileEdit = nullptr;
  QSpinBox* keepRecentEdit = nullptr;
  QSpinBox* scanIntervalEdit = nullptr;
  QSpinBox* debounceEdit = nullptr;
  QCheckBox* followSymlinksBox = nullptr;
  QComboBox* formatChoiceBox = nullptr;  // only for a new project
};

}  // namespace kestrova::gui
