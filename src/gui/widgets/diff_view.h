#pragma once
// The comparison pane: one file's differences between two sides, side by side or inline,
// or a sentence in place of lines (equal files, binary or too large ones, nothing chosen).

#include <QWidget>
#include <optional>

#include "gui/widgets/diff_html.h"
#include "service/service_types.h"

class QLabel;
class QTextBrowser;

namespace kestrova::gui {

class DiffView : public QWidget {
  Q_OBJECT

 public:
  explicit DiffView(QWidget* parent = nullptr);

  // `sides` names what is compared ("版本 A → 当前文件"); `difference` null: the two are equal.
  void ShowDifference(const QString& sides, const FileDifference* difference);
  void ShowNote(const QString& text);
  QString ShownText() const;

 private:
  void render();

  QLabel* caption = nullptr;
  QTextBrowser* browser = nullptr;
  DiffLayout layout = DiffLayout::kSideBySide;
  std::optional<FileDifference> shown;
};

}  // namespace kestrova::gui
