// The toolkit's open dialog for the picture import: what a window asks when
// it was given no IPictureFileDialog (ui/ViewServices.h).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kaocg_ui {

// The open dialog's filters: every picture the readers take, each kind
// alone, and every file.
QStringList PictureFileFilters();

// Qt's open dialog with those filters; an empty string when cancelled.
QString AskPictureFile(QWidget* parent, const QString& folder);

}  // namespace kaocg_ui
