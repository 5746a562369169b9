#pragma once
// The history of one file of a project: a search over the paths every version held (deleted
// files too), the versions in which the chosen file changed, and its comparison with the
// version before or with the file as it is now; from there a version is restored in place
// (unsaved work kept first as a version) or saved elsewhere. Reading runs as jobs.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/dialogs/dialog_context.h"
#include "gui/jobs/jobs.h"
#include "gui/models/project_table_model.h"
#include "service/service_types.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace kestrova::gui {

class DiffView;

class FileHistoryDialog : public QDialog {
  Q_OBJECT

 public:
  // With a `path` (relative to the project folder), its history is shown at once.
  FileHistoryDialog(QWidget* owner, const DialogContext& context, projectRow project,
                    const std::string& path = {});
  // A comparison still running is asked to stop; its result is dropped.
  ~FileHistoryDialog() override;

  // Searches the versions for paths holding the search box's text.
  void search();
  // Shows the versions of `path` and compares the newest.
  void showHistory(const std::string& path);
  void restoreVersion();
  void saveVersionAs();

 private:
  QWidget* buildSearchPanel();
  QWidget* buildComparePanel();
  void fillVersions();
  // The version chosen in the list; warns with `title` (and gives none) when there is none or
  // it is the one that deleted the file.
  const FileVersion* requireStoredVersion(const QString& title);
  // Compares the chosen version with the one before it or with the file now, as chosen.
  void compareChosen();

  DialogContext context;
  const projectRow project;
  FileHistory history;
  std::vector<FoundFile> found;
  JobHandle comparing;
  uint64_t compareRound = 0;  // the comparison the pane waits for

  QLineEdit* searchEdit = nullptr;
  QLabel* searchLabel = nullptr;
  QLabel* fileLabel = nullptr;
  QStandardItemModel* foundModel = nullptr;
  QStandardItemModel* versionModel = nullptr;
  QTableView* foundTable = nullptr;
  QTableView* versionTable = nullptr;
  QRadioButton* againstCurrent = nullptr;
  DiffView* diffView = nullptr;
};

}  // namespace kestrova::gui
