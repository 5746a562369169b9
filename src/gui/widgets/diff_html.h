#pragma once
// A file's line differences as rich text for the comparison pane: side by side (old lines on
// the left, new on the right) or inline (one column, removed lines above the added ones), with
// line numbers and the removed and added lines in their colours.

#include <QString>
#include <cstddef>
#include <vector>

#include "service/service_types.h"

namespace kestrova::gui {

enum class DiffLayout { kSideBySide, kInline };

// Rich text lays out on the UI thread: beyond this many lines the rest is only counted.
inline constexpr size_t kMaxShownDiffLines = 5000;

QString diffHtml(const std::vector<DiffHunk>& hunks, DiffLayout layout,
                 size_t maxLines = kMaxShownDiffLines);

}  // namespace kestrova::gui
