/*
 * Shows message boxes, or hands their content to answerers kept in two process-wide slots. The
 * boxes with OK go through show and the Yes/No boxes through ask, so the choice between a real box
 * and an answerer is made in these two places. An empty slot means a real modal box, which blocks
 * the caller until it is closed.
 */
#include "gui/shell/prompts.h"

namespace kestrova::gui {
namespace {

Prompts::Answerer& answererSlot() {
  static Prompts::Answerer answerer;
  return answerer;
}

Prompts::QuestionAnswerer& questionAnswererSlot() {
  static Prompts::QuestionAnswerer answerer;
  return answerer;
}

}  // namespace

void Prompts::SetAnswerer(Answerer answerer) { answererSlot() = std::move(answerer); }

void Prompts::SetQuestionAnswerer(QuestionAnswerer answerer) {
  questionAnswererSlot() = std::move(answerer);
}

void Prompts::Information(QWidget* parent, const QString& title, const QString& text) {
  show(parent, Prompt{QMessageBox::Information, title, text});
}

void Prompts::Error(QWidget* parent, const QString& title, const QString& text,
                    const QString& detail) {
  show(parent, Prompt{QMessageBox::Critical, title, text, detail});
}

void Prompts::show(QWidget* parent, const Prompt& prompt) {
  if (const Answerer& answerer = answererSlot()) {
    answerer(prompt);
    return;
  }
  QMessageBox box(prompt.icon, prompt.title, prompt.text, QMessageBox::Ok, parent);
  if (!prompt.detail.isEmpty()) box.setDetailedText(prompt.detail);
  box.exec();
}

void Prompts::Warning(QWidget* parent, const QString& title, const QString& text) {
  show(parent, Prompt{QMessageBox::Warning, title, text});
}

bool Prompts::Question(QWidget* parent, const QString& title, const QString& text,
                       bool defaultYes) {
  return ask(parent, Prompt{QMessageBox::Question, title, text}, defaultYes);
}

bool Prompts::WarningQuestion(QWidget* parent, const QString& title, const QString& text) {
  return ask(parent, Prompt{QMessageBox::Warning, title, text}, false);
}

bool Prompts::ask(QWidget* parent, const Prompt& prompt, bool defaultYes) {
  // This slot comes first because its answerer can reply Yes; with both set, the plain answerer is
  // not told of the question.
  if (const QuestionAnswerer& answerer = questionAnswererSlot()) return answerer(prompt);
  if (const Answerer& answerer = answererSlot()) {
    answerer(prompt);
    return false;
  }
  QMessageBox box(prompt.icon, prompt.title, prompt.text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
  // No is the box's one button with a rejecting role, so Escape or closing the window counts as No
  // and gives false.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace kestrova::gui
