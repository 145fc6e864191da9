#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace kaocg_ui {

bool UseQtTranslations(res::Language language) {
  // Owned by the application, which keeps a pointer to it while it is
  // installed, and gone with it.
  static QPointer<QTranslator> translator;
  if (translator) {
    QCoreApplication::removeTranslator(translator);
  } else {
    translator = new QTranslator(QCoreApplication::instance());
  }
  if (language == res::Language::English) return true;
  // Loaded again on each change back to Japanese: a failed load leaves
  // the translator empty.
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kaocg_ui
