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
  QString detail;  // behind the box's details button; empty: none
};

class Prompts {
 public:
  using Answerer = std::function<void(const Prompt&)>;
  using QuestionAnswerer = std::function<bool(const Prompt&)>;

  // An information box with an OK button, owned by `parent`.
  static void Information(QWidget* parent, const QString& title, const QString& text);
  // An error box with an OK button, owned by `parent`; `detail` (the failure in full) behind
  // its details button.
  static void Error(QWidget* parent, const QString& title, const QString& text,
                    const QString& detail = {});
  // A question box with Yes and No, owned by `parent`; true for Yes. No is the default button
  // unless `defaultYes` (Enter must not destroy anything by accident).
  static bool Question(QWidget* parent, const QString& title, const QString& text,
                       bool defaultYes = false);

  // While set, every information and error box goes to `answerer` and no box is shown (tests).
  static void SetAnswerer(Answerer answerer);
  // While set, every question goes to `answerer`, whose result is the reply (tests). Without
  // it, a question goes to the plain answerer, if set, and is answered No.
  static void SetQuestionAnswerer(QuestionAnswerer answerer);

  // A warning box with an OK button, owned by `parent`.
  static void Warning(QWidget* parent, const QString& title, const QString& text);
  // As Question, with the warning icon, for what cannot be undone.
  static bool WarningQuestion(QWidget* parent, const QString& title, const QString& text);

 private:
  static void show(QWidget* parent, const Prompt& prompt);
  static bool ask(QWidget* parent, const Prompt& prompt, bool defaultYes);
};

}  // namespace kestrova::gui
