// The language the user's system speaks to them in, for choosing the
// language of our texts.
#pragma once

#include <string>

namespace platform {

// A locale-style name whose first letters are the ISO 639 language code
// ("ja_JP.UTF-8", "en_US", "ja"), or an empty text when the system does not
// say. On POSIX systems the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty; on Windows the user's interface language.
std::string UserInterfaceLanguage();

}  // namespace platform
