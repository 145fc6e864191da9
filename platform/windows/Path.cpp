/*
 * Converts UTF-8 text to wide strings and turns each forward slash of a path into a backslash.
 */
#include "platform/windows/Win32.h"

#include "platform/Text.h"
#include "platform/windows/Backend.h"

namespace platform {

std::wstring ToWide(std::string_view text) { return Utf8ToWide(text); }

std::string Win32PathResolver::Resolve(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace platform
