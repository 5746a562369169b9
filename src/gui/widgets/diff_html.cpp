/*
 * Turns hunks into one HTML table string. diffHtml walks the hunks in order, cuts the one that
 * crosses the line limit, and passes what is shown to inlineRows or sideBySideRows, under a header
 * row from hunkRow. Both build their cells with numberCell and textCell, and lineText escapes the
 * file's text on its way into a cell. The functions share no state but the colour constants.
 */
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
  // Escaping comes first, or the entities added below would be escaped too. Tabs become spaces
  // before spaces become non-breaking ones, so a tab ends as four of them.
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
  // Background and text go into one arg call, so a %1 in the file's own text is not taken for a
  // placeholder.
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
    // The longer side sets the row count: three removed lines and one added line give three rows,
    // the last two with an empty right half.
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
      // Pending changes are written before the unchanged line, or they would land below it.
      flush();
      rows += QStringLiteral("<tr>") + sideCells(&line, true) + sideCells(&line, false) +
              QStringLiteral("</tr>");
    }
  }
  // A hunk may end in changes, with no unchanged line after them to write them out.
  flush();
  return rows;
}

}  // namespace

QString diffHtml(const std::vector<DiffHunk>& hunks, DiffLayout layout, size_t maxLines) {
  const bool inlined = layout == DiffLayout::kInline;
  // Two number cells and one text cell, or a number and a text cell for each side; full-width rows
  // span them.
  const int columns = inlined ? 3 : 4;
  QString html = QStringLiteral(
      "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" style=\"font-family:monospace\">");
  size_t shown = 0;
  size_t left = 0;  // lines past the limit
  for (const DiffHunk& hunk : hunks) {
    if (shown >= maxLines) {
      left += hunk.Lines.size();
      continue;
    }
    DiffHunk part = hunk;
    if (shown + part.Lines.size() > maxLines) {
      // With a limit of 5000, 4990 shown and a hunk of 30, 20 lines are counted as left and 10 are
      // kept.
      left += part.Lines.size() - (maxLines - shown);
      part.Lines.resize(maxLines - shown);
    }
    shown += part.Lines.size();
    // The header takes the whole hunk's numbers, even when its lines were cut.
    html += hunkRow(hunk, columns);
    html += inlined ? inlineRows(part) : sideBySideRows(part);
  }
  if (left > 0) {
    html += QStringLiteral("<tr><td colspan=\"%1\" style=\"color:%2\">……其余 %3 行差异未显示</td></tr>")
                .arg(columns)
                .arg(kNumberColour)
                .arg(left);
  }
  return html + QStringLiteral("</table>");
}

}  // namespace kestrova::gui
