#pragma once
// What a project's rules would take from its folder, as the project form previews them:
// totals, the largest groups left out with why, the largest files taken, possible secrets.

#include <QDialog>

#include "service/service_types.h"

namespace kestrova::gui {

class RulesPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // `draft`: the folder and rules the preview was made of.
  RulesPreviewDialog(QWidget* owner, const RulesPreview& preview, const RulesDraft& draft);
};

}  // namespace kestrova::gui
