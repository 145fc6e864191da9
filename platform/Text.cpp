/*
 * ASCII-only case folding and comparison, and a UTF-16 length count built on DecodeUtf8.
 */
#include "platform/Text.h"

#include <algorithm>

namespace platform {

std::size_t Utf16Length(std::string_view text) {
  std::size_t n = 0;
  // Code points from U+10000 need a surrogate pair; each malformed byte decodes to U+FFFD and
  // counts one unit, so "a😀" counts 3.
  for (std::size_t i = 0; i < text.size();) n += DecodeUtf8(text, i) >= 0x10000 ? 2 : 1;
  return n;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned so that UTF-8 bytes of 0x80 and above sort after ASCII rather than
        // before it where char is signed.
        return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
      });
}

}  // namespace platform
