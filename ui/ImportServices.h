// What the picture import dialogs ask of the world outside them: a file to
// read and a place to show a reader's message. The caller hands them over
// when it makes the dialog; tests hand over fakes.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kaocg_ui {

// Asks the user for the picture file of one face. folder: where the dialog
// opens (empty: where the toolkit likes). Returns the chosen file, or an
// empty string when the user cancelled.
using PictureFileDialog = std::function<QString(QWidget* parent, const QString& folder)>;

// Shows one message of the picture readers (a plain box with one OK
// button) and returns when the user has read it.
using ReaderMessageBox = std::function<void(QWidget* parent, const QString& text)>;

struct PictureImportServices {
  PictureFileDialog chooseFile;  // empty: AskPictureFile
  ReaderMessageBox showMessage;  // empty: ShowReaderMessage
};

// The open dialog's filters: every picture the readers take, each kind
// alone, and every file.
QStringList PictureFileFilters();

// Qt's open dialog with those filters.
QString AskPictureFile(QWidget* parent, const QString& folder);

// A message box with the application's title and one OK button.
void ShowReaderMessage(QWidget* parent, const QString& text);

}  // namespace kaocg_ui
