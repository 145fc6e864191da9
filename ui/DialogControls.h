// What the editor's dialogs share beyond the template builder: Enter on a
// focused button.
#pragma once

class QKeyEvent;
class QWidget;

namespace kaocg_ui {

// Enter with one of the dialog's push buttons focused presses that button,
// as in any dialog of the window system; true when it did. The dialog's own
// Enter (its default button) applies everywhere else.
bool PressFocusedButton(QWidget* dialog, QKeyEvent* e);

}  // namespace kaocg_ui
