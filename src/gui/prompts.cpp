/*
 * Shows message boxes, or hands the prompt to an installed answerer instead. The answerer and the
 * decider live in function-local statics shared by all callers, so they stay in force until
 * replaced; setting an empty function removes one.
 */
#include "gui/prompts.h"

namespace kestrova::gui {
namespace {

Prompts::Answerer& answererSlot() {
  static Prompts::Answerer answerer;
  return answerer;
}

Prompts::Decider& deciderSlot() {
  static Prompts::Decider decider;
  return decider;
}

}  // namespace

void Prompts::SetAnswerer(Answerer answerer) { answererSlot() = std::move(answerer); }

void Prompts::SetDecider(Decider decider) { deciderSlot() = std::move(decider); }

bool Prompts::Question(QWidget* parent, const QString& title, const QString& text) {
  const Prompt prompt{QMessageBox::Question, title, text};
  if (const Answerer& answerer = answererSlot()) {
    answerer(prompt);
    const Decider& decider = deciderSlot();
    // The decider is consulted only while an answerer is set. Without a decider the answer is No,
    // so a recorded question never confirms anything by itself.
    return decider && decider(prompt);
  }
  QMessageBox box(prompt.icon, prompt.title, prompt.text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  // Closing the box without choosing also counts as No.
  return box.exec() == QMessageBox::Yes;
}

void Prompts::Information(QWidget* parent, const QString& title, const QString& text) {
  show(parent, Prompt{QMessageBox::Information, title, text});
}

void Prompts::Error(QWidget* parent, const QString& title, const QString& text) {
  show(parent, Prompt{QMessageBox::Critical, title, text});
}

void Prompts::show(QWidget* parent, const Prompt& prompt) {
  if (const Answerer& answerer = answererSlot()) {
    answerer(prompt);
    return;
  }
  QMessageBox box(prompt.icon, prompt.title, prompt.text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace kestrova::gui
