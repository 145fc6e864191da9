// What the import dialogs need beyond the shared template builder and
// dialog base: widgets for the group boxes, black rectangles and scroll bars
// of their templates, and Enter on a focused button.
#pragma once

#include "app/DialogTemplate.h"

class QKeyEvent;

namespace kaocg_ui {

// Creates the controls in template order (which gives the Tab order and
// puts later controls above earlier ones), each at its pixel position with
// the template's font; returns them by id.
ControlMap CreateDialogControls(QWidget* parent, const res::DlgTemplate& t);

// Enter with one of the dialog's push buttons focused presses that button,
// as in any dialog of the window system; true when it did. The dialog's own
// Enter (its default button) applies everywhere else.
bool PressFocusedButton(QWidget* dialog, QKeyEvent* e);

}  // namespace kaocg_ui
