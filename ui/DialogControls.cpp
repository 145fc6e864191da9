/*
 * Lets Enter click a focused, enabled push button that is a direct child of the dialog.
 */
#include "ui/DialogControls.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace kaocg_ui {

bool PressFocusedButton(QWidget* dialog, QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Keypad Enter carries the keypad modifier, so it counts as plain; with Shift, Ctrl or Alt held
  // the key stays with the dialog.
  if (!enter || (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier)) return false;
  auto* b = qobject_cast<QPushButton*>(dialog->focusWidget());
  if (!b || !b->isEnabled() || b->parentWidget() != dialog) return false;
  b->click();
  return true;
}

}  // namespace kaocg_ui
