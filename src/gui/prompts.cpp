#include "gui/prompts.h"

namespace kestrova::gui {
namespace {

Prompts::Answerer& answererSlot() {
  static Prompts::Answerer answerer;
  return answerer;
}

}  // namespace

void Prompts::SetAnswerer(Answerer answerer) { answererSlot() = std::move(answerer); }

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
