#pragma once
// The About dialog: what the program does and how it stores backups, with a link to the
// maker's web site.

#include <QDialog>

class QIcon;

namespace kestrova::gui {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  // `website` blank: the dialog names no address.
  AboutDialog(QWidget* parent, const QIcon& icon, const QString& website);
};

}  // namespace kestrova::gui
