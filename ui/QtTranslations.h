// Qt's own texts (the file dialog's labels and buttons, an edit field's
// context menu, standard buttons) in the interface's language. Ours come
// from the string tables; Qt's come from its translation files, where the
// system has them.
#pragma once

#include "res/Language.h"

namespace kaocg_ui {

// Puts Qt's texts in language from now on: Japanese from Qt's installed
// translation (qtbase_ja), English as Qt has them. False when the
// translation is not installed; Qt's texts then stay English.
bool UseQtTranslations(res::Language language);

}  // namespace kaocg_ui
