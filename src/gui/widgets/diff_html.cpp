#include "gui/widgets/diff_html.h"

#include <algorithm>

#include "gui/widgets/qt_text.h"

namespace kestrova::gui {
namespace {

const QString kRemovedColour = QStringLiteral("#fde2e2");
const QString kAddedColour = QStringLiteral("#dcf5e3");
const QString kHunkColour = QStringLiteral("#e8eef7");
const QString kNumberColour = QStringLiteral("#8a94a3");

// Spaces kept as typed (rich text folds them otherwise); tabs as four.
QString lineText(const DiffLine& line) {
  QString text = toQString(line.Text).toHtmlEscaped();
  text.replace(QLatin1Char('\t'), QStringLiteral("    "));
  text.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
  if (line.NoNewlineAtEnd) {
    text += QStringLiteral(" <span style=\"color:%1\">（文件末尾无换行）</span>").arg(kNumberColour);
  }
  return text;
}

QString numberCell(int64_t number) {
  const QString text = number < 0 ? QString() : QString::number(number);
  // As narrow as its numbers: the text columns take the rest.
  return QStringLiteral("<td width=\"1%\" align=\"right\" style=\"color:%1\">%2</td>").arg(kNumberColour, text);
}

// `width`: the share of the table in percent.
QString textCell(const QString& text, const QString& colour, int width) {
  const QString background =
      colour.isEmpty() ? QString() : QStringLiteral(" bgcolor=\"%1\"").arg(colour);
  return QStringLiteral("<td width=\"%1%\"%2>%3</td>").arg(width).arg(background, text);
}

QString colourOf(char origin) {
  if (origin == '-') return kRemovedColour;
  if (origin == '+') return kAddedColour;
  return {};
}

QString hunkRow(const DiffHunk& hunk, int columns) {
  return QStringLiteral("<tr><td colspan=\"%1\" bgcolor=\"%2\" style=\"color:%3\">@@ -%4,%5 +%6,%7 @@</td></tr>")
      .arg(columns)
      .arg(kHunkColour, kNumberColour)
      .arg(hunk.OldStart)
      .arg(hunk.OldLines)
      .arg(hunk.NewStart)
      .arg(hunk.NewLines);
}

QString inlineRows(const DiffHunk& hunk) {
  QString rows;
  for (const DiffLine& line : hunk.Lines) {
    const QString sign = line.Origin == ' ' ? QStringLiteral("&nbsp;") : QString(QLatin1Char(line.Origin));
    rows += QStringLiteral("<tr>") + numberCell(line.OldNumber) + numberCell(line.NewNumber) +
            textCell(sign + QStringLiteral("&nbsp;") + lineText(line), colourOf(line.Origin), 98) +
            QStringLiteral("</tr>");
  }
  return rows;
}

QString sideCells(const DiffLine* line, bool old) {
  if (line == nullptr) return numberCell(-1) + textCell({}, {}, 49);
  return numberCell(old ? line->OldNumber : line->NewNumber) +
         textCell(lineText(*line), colourOf(line->Origin), 49);
}

// Removed and added lines in a run are paired row by row; unchanged lines sit on both sides.
QString sideBySideRows(const DiffHunk& hunk) {
  QString rows;
  std::vector<const DiffLine*> removed;
  std::vector<const DiffLine*> added;
  const auto flush = [&] {
    const size_t count = std::max(removed.size(), added.size());
    for (size_t i = 0; i < count; ++i) {
      rows += QStringLiteral("<tr>") + sideCells(i < removed.size() ? removed[i] : nullptr, true) +
              sideCells(i < added.size() ? added[i] : nullptr, false) + QStringLiteral("</tr>");
    }
    removed.clear();
    added.clear();
  };
  for (const DiffLine& line : hunk.Lines) {
    if (line.Origin == '-') {
      removed.push_back(&line);
    } else if (line.Origin == '+') {
      added.push_back(&line);
    } else {
      flush();
      rows += QStringLiteral("<tr>") + sideCells(&line, true) + sideCells(&line, false) +
              QStringLiteral("</tr>");
    }
  }
  flush();
  return rows;
}

}  // namespace

QString diffHtml(const std::vector<DiffHunk>& hunks, DiffLayout layout) {
  const bool inlined = layout == DiffLayout::kInline;
  QString html = QStringLiteral(
      "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" style=\"font-family:monospace\">");
  for (const DiffHunk& hunk : hunks) {
    html += hunkRow(hunk, inlined ? 3 : 4);
    html += inlined ? inlineRows(hunk) : sideBySideRows(hunk);
  }
  return html + QStringLiteral("</table>");
}

}  // namespace kestrova::gui
