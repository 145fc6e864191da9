// What the editor's dialogs and commands share beyond the template builder:
// Enter on a focused button, the wait cursor of long work.
#pragma once

class QKeyEvent;
class QWidget;

namespace kaocg_ui {

// Enter with one of the dialog's push buttons focused presses that button,
// as in any dialog of the window system; true when it did. The dialog's own
// Enter (its default button) applies everywhere else.
bool PressFocusedButton(QWidget* dialog, QKeyEvent* e);

// The wait cursor over the whole application while it lives; never kept
// over another dialog or a message.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kaocg_ui
