// Widgets for every control of a dialog template, the group boxes, black
// rectangles and scroll bars of the import dialogs included, which the
// shared template builder does not make.
#pragma once

#include "app/DialogTemplate.h"

namespace kaocg_ui {

// Creates the controls in template order (which gives the Tab order and
// puts later controls above earlier ones), each at its pixel position with
// the template's font; returns them by id.
ControlMap CreateDialogControls(QWidget* parent, const res::DlgTemplate& t);

}  // namespace kaocg_ui
