#include "platform/UiLanguage.h"

#include "platform/windows/Win32.h"

namespace platform {

// Only the language matters to us, not the country: the primary language
// of the user's interface language, named as POSIX names it.
std::string UserInterfaceLanguage() {
  switch (PRIMARYLANGID(::GetUserDefaultUILanguage())) {
    case LANG_JAPANESE: return "ja";
    case LANG_ENGLISH: return "en";
    case LANG_NEUTRAL: return {};
    default: return "other";
  }
}

}  // namespace platform
