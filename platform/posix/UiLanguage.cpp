#include "platform/UiLanguage.h"

#include <cstdlib>

namespace platform {

// The order in which the C library itself chooses the messages' locale.
std::string UserInterfaceLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace platform
