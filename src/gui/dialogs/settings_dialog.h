#pragma once
// The global settings: backup root (moving the backups there or not), tray and start-up
// behaviour, and the two global watch timings, saved in one call to the service.

#include <QDialog>

#include "gui/dialogs/dialog_context.h"
#include "service/service_types.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kestrova::gui {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(QWidget* owner, const DialogContext& context, const SettingsView& current);

  // "💾 保存设置": closes as accepted once the service took the settings.
  void save();

 private:
  UpdateSettingsOptions formData() const;
  void chooseRoot();
  // Runs the update behind a progress dialog; a migration runs with the watch held. A stop
  // fails with ErrCancelled in neutral words.
  Result<SettingsView> update(const UpdateSettingsOptions& options, bool moving);

  DialogContext context;
  const SettingsView current;
  QLineEdit* rootEdit = nullptr;
  QCheckBox* migrateBox = nullptr;
  QCheckBox* trayBox = nullptr;
  QCheckBox* bootBox = nullptr;
  QCheckBox* resumeBox = nullptr;
  QSpinBox* intervalSpin = nullptr;
  QSpinBox* debounceSpin = nullptr;
  QComboBox* formatBox = nullptr;  // the format of new projects
  // Where each project's backups are after a migration that failed; empty otherwise.
  QString movedNote;
};

}  // namespace kestrova::gui
