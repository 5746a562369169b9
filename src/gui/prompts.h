#pragma once
// Message boxes of the interface, in one place so that tests can answer them in advance
// instead of a modal box waiting for a click.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace kestrova::gui {

struct Prompt {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
};

class Prompts {
 public:
  using Answerer = std::function<void(const Prompt&)>;
  using Decider = std::function<bool(const Prompt&)>;

  // An information box with an OK button, owned by `parent`.
  static void Information(QWidget* parent, const QString& title, const QString& text);
  // An error box with an OK button, owned by `parent`.
  static void Error(QWidget* parent, const QString& title, const QString& text);

  // A question box with Yes and No buttons, owned by `parent`; true for Yes.
  static bool Question(QWidget* parent, const QString& title, const QString& text);

  // While set, every prompt goes to `answerer` and no box is shown (tests).
  static void SetAnswerer(Answerer answerer);
  // While an answerer is set, questions are answered by `decider` (none: No).
  static void SetDecider(Decider decider);

 private:
  static void show(QWidget* parent, const Prompt& prompt);
};

}  // namespace kestrova::gui
