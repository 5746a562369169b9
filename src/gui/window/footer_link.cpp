/*
 * Builds a clickable label and appends it to the parent's layout; activating the link runs the
 * given action, and the target itself is not opened here.
 */
#include "gui/window/footer_link.h"

#include <QLabel>
#include <QLayout>

#include "gui/widgets/palette.h"

namespace kestrova::gui {

QString footerLinkMarkup(const QString& target, const QString& text) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

Result<QLabel*> newFooterLinkLabel(QWidget* parent, const QString& text, const QString& target,
                                   std::function<void()> action) {
  // Checked before the label is created, so a failure leaves nothing behind.
  if (parent == nullptr || parent->layout() == nullptr) {
    return Fail("create link \"" + text.toStdString() + "\": no place for it in the window");
  }
  auto* label = new QLabel(footerLinkMarkup(target, text), parent);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setToolTip(text);
  label->setCursor(Qt::PointingHandCursor);
  label->setStyleSheet(QStringLiteral("background: transparent;"));
  QPalette palette = label->palette();
  palette.setColor(QPalette::Link, colorAccent);
  label->setPalette(palette);
  // The label is the context object, so the connection ends with it. The action must not be empty,
  // as calling an empty std::function throws.
  QObject::connect(label, &QLabel::linkActivated, label,
                   [action = std::move(action)](const QString&) { action(); });
  parent->layout()->addWidget(label);
  return label;
}

}  // namespace kestrova::gui
