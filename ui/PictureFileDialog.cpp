#include "ui/PictureFileDialog.h"

#include <QFileDialog>

#include "import/PictureFormats.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"

namespace kaocg_ui {

// Built from the import's format table, so that the dialog offers exactly
// what this build reads. Qt separates the patterns of one filter by spaces.
// "*" and not "*.*" stands for every file, since outside Windows "*.*"
// leaves out names without a dot.
QStringList PictureFileFilters() {
  QStringList all;
  QStringList each;
  for (const PictureFormatInfo& info : PictureFormatTable()) {
    if (!PictureFormatReadable(info.format)) continue;
    const QString patterns = QString::fromLatin1(info.patterns);
    all << patterns;
    each << LoadQString(res::IDS_PICTURE_FILTER_ONE).arg(QString::fromLatin1(info.name), patterns);
  }
  return QStringList{LoadQString(res::IDS_PICTURE_FILTER_ALL).arg(all.join(QLatin1Char(' ')))} + each +
         QStringList{LoadQString(res::IDS_PICTURE_FILTER_ANY)};
}

QString AskPictureFile(QWidget* parent, const QString& folder) {
  return QFileDialog::getOpenFileName(parent, QString(), folder, PictureFileFilters().join(QStringLiteral(";;")));
}

}  // namespace kaocg_ui
