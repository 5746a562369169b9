#pragma once
// The text links of the main window's footer and the About dialog: a label showing only its
// text as a link, whose activation calls an action.

#include <QString>
#include <functional>

#include "base/error.h"

class QLabel;
class QWidget;

namespace kestrova::gui {

// The label markup of a link to `target` that shows `text`.
QString footerLinkMarkup(const QString& target, const QString& text);

// A link label added to `parent`'s layout: tool tip the text, hand cursor, no background;
// activating the link calls `action`. Fails when `parent` has no layout to take it.
Result<QLabel*> newFooterLinkLabel(QWidget* parent, const QString& text, const QString& target,
                                   std::function<void()> action);

}  // namespace kestrova::gui
