/*
 * Builds the printed form of one file's difference as a string and leaves the writing to the
 * caller. FormatFileDiff adds the header lines, returns early for binary or too large content, and
 * otherwise adds the hunks line by line. Paths and file content pass through EscapeControls before
 * the Painter puts colour codes around them.
 */
#include "cli/diff_output.h"

#include <fmt/format.h>

#include "base/text.h"

namespace kestrova {
namespace {

// The colours git uses: headers bold, hunk ranges cyan, removed lines red, added ones green.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";

struct Painter {
  bool colour;
  // A reference to the caller's string, so painted lines and text appended directly to that string
  // stay in order. The painter must not outlive it.
  std::string& out;

  void Line(std::string_view colourCode, std::string_view text) const {
    const bool painted = colour && !colourCode.empty();
    if (painted) out.append(colourCode);
    out.append(text);
    // The reset comes before the newline, so that no colour runs on into the next line.
    if (painted) out.append(kReset);
    out += '\n';
  }
};

// A file's line with its tabs kept and every other control character escaped, so that its
// content cannot move the cursor or forge a line; the carriage return of a CRLF line end is
// left out, as a terminal shows nothing for it either.
std::string printable(std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  std::string out;
  size_t start = 0;
  // Each pass escapes the text before a tab and then adds the tab itself: "a<TAB>b" gives "a" and
  // the tab here, and "b" after the loop. Text without a tab skips the loop.
  for (size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', start)) {
    out += EscapeControls(text.substr(start, tab - start));
    out += '\t';
    start = tab + 1;
  }
  out += EscapeControls(text.substr(start));
  return out;
}

std::string_view encodingName(TextEncoding encoding) {
  return encoding == TextEncoding::kGb18030 ? "GB18030" : "UTF-8";
}

// "@@ -a,b +c,d @@" as git writes it: a count of one is left out.
std::string rangeOf(int64_t start, int64_t lines) {
  // rangeOf(5, 3) gives "5,3" and rangeOf(5, 1) gives "5", but a count of zero is still written,
  // as in "0,0".
  return lines == 1 ? fmt::format("{}", start) : fmt::format("{},{}", start, lines);
}

}  // namespace

std::string FormatFileDiff(const FileDifference& difference, bool colour) {
  std::string out;
  const Painter paint{colour, out};
  const std::string path = EscapeControls(difference.Path);
  const bool added = difference.Change == FileChange::kAdded;
  const bool deleted = difference.Change == FileChange::kDeleted;
  paint.Line(kBold, fmt::format("diff --git a/{} b/{}", path, path));
  if (added) paint.Line(kBold, fmt::format("new file, {} bytes", difference.NewSize));
  if (deleted) paint.Line(kBold, fmt::format("deleted file, {} bytes", difference.OldSize));
  // Covers kRecreated as well as kChanged: both are shown with an old and a new size.
  if (!added && !deleted) {
    paint.Line(kBold, fmt::format("size {} -> {} bytes", difference.OldSize, difference.NewSize));
  }
  const std::string oldName = added ? "/dev/null" : "a/" + path;
  const std::string newName = deleted ? "/dev/null" : "b/" + path;
  if (difference.Content == ContentKind::kBinary) {
    out += fmt::format("Binary files {} and {} differ\n", oldName, newName);
    return out;
  }
  if (difference.Content == ContentKind::kTooLarge) {
    out += fmt::format("Files {} and {} differ (too large to compare by line)\n", oldName, newName);
    return out;
  }
  // The side that does not exist is left out of the test and named "none". A GB18030 file
  // rewritten in UTF-8 gives "text encoding GB18030 -> UTF-8, shown as UTF-8".
  if ((!added && difference.OldEncoding != TextEncoding::kUtf8) ||
      (!deleted && difference.NewEncoding != TextEncoding::kUtf8)) {
    paint.Line(kBold, fmt::format("text encoding {} -> {}, shown as UTF-8",
                                  added ? "none" : encodingName(difference.OldEncoding),
                                  deleted ? "none" : encodingName(difference.NewEncoding)));
  }
  if (difference.Hunks.empty()) return out;
  paint.Line(kBold, "--- " + oldName);
  paint.Line(kBold, "+++ " + newName);
  for (const DiffHunk& hunk : difference.Hunks) {
    paint.Line(kCyan, fmt::format("@@ -{} +{} @@", rangeOf(hunk.OldStart, hunk.OldLines),
                                  rangeOf(hunk.NewStart, hunk.NewLines)));
    for (const DiffLine& line : hunk.Lines) {
      // The origin is put in front after the escaping and stays the first character of the line.
      // Origins other than '-' and '+' get an empty colour code, which the painter takes as
      // unpainted.
      const std::string text = std::string(1, line.Origin) + printable(line.Text);
      paint.Line(line.Origin == '-' ? kRed : line.Origin == '+' ? kGreen : std::string_view(),
                 text);
      if (line.NoNewlineAtEnd) out += "\\ No newline at end of file\n";
    }
  }
  return out;
}

std::string FormatNameStatus(const FileDifference& difference) {
  // A recreated file falls into the last case and is listed as M.
  const char status = difference.Change == FileChange::kAdded     ? 'A'
                      : difference.Change == FileChange::kDeleted ? 'D'
                                                                  : 'M';
  return fmt::format("{}  {} -> {}  {}\n", status, difference.OldSize, difference.NewSize,
                     EscapeControls(difference.Path));
}

}  // namespace kestrova
