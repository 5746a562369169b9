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

  // An information box with an OK button, owned by `parent`.
  static void Information(QWidget* parent, const QString& title, const QString& text);
  // An error box with an OK button, owned by `parent`.
  static void Error(QWidget* parent, const QString& title, const QString& text);

  // While set, every prompt goes to `answerer` and no box is shown (tests).
  static void SetAnswerer(Answerer answerer);

  // A warning box with an OK button, owned by `parent`.
  static void Warning(QWidget* parent, const QString& title, const QString& text);
  // A question with Yes and No (question icon, or warning icon for what cannot be undone);
  // true only for Yes.
  static bool Question(QWidget* parent, const QString& title, const QString& text);
  static bool WarningQuestion(QWidget* parent, const QString& title, const QString& text);
  // While set, questions go to `answerer`, which returns the answer (tests). Without it, a
  // question goes to the plain answerer, if set, and is answered No.
  using QuestionAnswerer = std::function<bool(const Prompt&)>;
  static void SetQuestionAnswerer(QuestionAnswerer answerer);

  // A folder chooser starting at `initial`; empty when nothing was chosen.
  static QString PickFolder(QWidget* parent, const QString& title, const QString& initial = {});
  // While set, folder choices go to `answerer` (title, initial folder) and no chooser is shown.
  using FolderAnswerer = std::function<QString(const QString& title, const QString& initial)>;
  static void SetFolderAnswerer(FolderAnswerer answerer);

 private:
  static void show(QWidget* parent, const Prompt& prompt);
  static bool ask(QWidget* parent, const Prompt& prompt);
};

}  // namespace kestrova::gui
