#include "ui/PictureFileDialog.h"

#include <QFileDialog>

#include <iterator>

namespace kaocg_ui {
namespace {

// Qt separates the patterns of one filter by spaces. "*" and not "*.*"
// stands for every file, since outside Windows "*.*" leaves out names
// without a dot.
constexpr const char* kPictureFilters[] = {
    "Image Files (*.bmp *.jpg *.jpeg *.png)",
    "BMP Files(*.bmp)",
    "JPG Files(*.jpg)",
    "JPEG Files(*.jpeg)",
    "PNG Files(*.png)",
    "All Files (*)",
};

}  // namespace

QStringList PictureFileFilters() {
  QStringList filters;
  for (const char* f : kPictureFilters) filters << QString::fromLatin1(f);
  return filters;
}

QString AskPictureFile(QWidget* parent, const QString& folder) {
  return QFileDialog::getOpenFileName(parent, QString(), folder, PictureFileFilters().join(QStringLiteral(";;")));
}

}  // namespace kaocg_ui
