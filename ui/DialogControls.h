// The widgets of a plain dialog template (one that is not laid out by a
// pixel table): every control at its template place, the Tab order of the
// template, and the dialog's client size.
#pragma once

#include <QSize>
#include <QString>

#include "app/DialogTemplate.h"
#include "res/templates.h"

namespace kaocg_ui {

// Creates every control of t as a child of parent, edit fields, radio
// buttons, combo boxes and icon lists included, and chains the Tab order in
// template order. A combo box gets the height of its edit field; its
// template height counts the drop-down list too.
ControlMap CreateDialogControls(QWidget* parent, const res::DlgTemplate& t);

// The client area of a dialog made from t, in pixels.
QSize DialogClientSize(const res::DlgTemplate& t);

// A button caption as shown: a carriage return that a caption carries after
// a mnemonic marker is left out with the marker, so the mnemonic that
// follows is the button's.
QString ButtonCaption(const char* templateText);

}  // namespace kaocg_ui
