#pragma once
// A file's line differences as rich text for the comparison pane: side by side (old lines on
// the left, new on the right) or inline (one column, removed lines above the added ones), with
// line numbers and the removed and added lines in their colours.

#include <QString>
#include <vector>

#include "service/service_types.h"

namespace kestrova::gui {

enum class DiffLayout { kSideBySide, kInline };

QString diffHtml(const std::vector<DiffHunk>& hunks, DiffLayout layout);

}  // namespace kestrova::gui
