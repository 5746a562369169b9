/*
 * Shows a caption over a read-only text area and redraws the area from a kept copy of the last
 * difference. ShowDifference stores that copy and ShowNote drops it; render picks a note, a
 * sentence for an empty file or the table from diffHtml. Switching the radio buttons changes the
 * layout and calls the same render.
 */
#include "gui/widgets/diff_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/byte_size.h"
#include "gui/models/file_history_text.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/widget_factories.h"

namespace kestrova::gui {
namespace {

QString sizesText(const FileDifference& difference) {
  QString text = QStringLiteral("%1 · %2 → %3")
                     .arg(fileChangeText(difference.Change),
                          toQString(formatBytes(difference.OldSize)),
                          toQString(formatBytes(difference.NewSize)));
  if (difference.Content == ContentKind::kText) {
    text += QStringLiteral(" · %1").arg(lineCountText(difference));
    // Only a side that is not UTF-8 is worth naming.
    if (difference.OldEncoding != TextEncoding::kUtf8 || difference.NewEncoding != TextEncoding::kUtf8) {
      text += QStringLiteral(" · 编码 %1 → %2")
                  .arg(encodingName(difference.OldEncoding), encodingName(difference.NewEncoding));
    }
  }
  return text;
}

}  // namespace

DiffView::DiffView(QWidget* parent) : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(6);
  auto* header = rowWithoutMargins(8);
  caption = makeHint(QStringLiteral("选择一个版本查看比较"));
  header->addWidget(caption, 1);
  auto* sideBySide = new QRadioButton(QStringLiteral("并排"));
  auto* inlined = new QRadioButton(QStringLiteral("内联"));
  sideBySide->setChecked(true);
  auto* group = new QButtonGroup(this);
  group->addButton(sideBySide);
  group->addButton(inlined);
  // The two buttons exclude each other, so this one's signal tells of a switch either way.
  connect(inlined, &QRadioButton::toggled, this, [this](bool on) {
    layout = on ? DiffLayout::kInline : DiffLayout::kSideBySide;
    render();
  });
  header->addWidget(sideBySide);
  header->addWidget(inlined);
  box->addLayout(header);
  browser = new QTextBrowser;
  browser->setOpenLinks(false);
  box->addWidget(browser, 1);
}

void DiffView::ShowDifference(const QString& sides, const FileDifference* difference) {
  if (difference == nullptr) {
    // Dropped so that a later layout switch finds nothing to draw and leaves the sentence
    // standing.
    shown.reset();
    caption->setText(sides);
    browser->setPlainText(QStringLiteral("两边内容相同。"));
    return;
  }
  // A copy, since a layout switch may redraw long after the caller's object is gone.
  shown = *difference;
  caption->setText(sides + QStringLiteral("\n") + sizesText(*difference));
  render();
}

void DiffView::ShowNote(const QString& text) {
  shown.reset();
  caption->setText(QString());
  browser->setPlainText(text);
}

QString DiffView::ShownText() const { return caption->text() + QStringLiteral("\n") + browser->toPlainText(); }

void DiffView::render() {
  // The layout can be switched before anything is chosen or while a note stands.
  if (!shown) return;
  // Asked before the hunks, so that a file with a note and no hunks is not called empty.
  const QString note = contentKindNote(*shown);
  if (!note.isEmpty()) {
    browser->setPlainText(note + QStringLiteral("。"));
  } else if (shown->Hunks.empty()) {
    browser->setPlainText(QStringLiteral("文件为空。"));
  } else {
    browser->setHtml(diffHtml(shown->Hunks, layout));
  }
}

}  // namespace kestrova::gui
