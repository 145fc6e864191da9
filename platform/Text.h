// Text helpers shared by the platform services: the system keeps its texts in
// UTF-8, while registry strings and the game's names are UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Utf8ToUtf16, Utf16ToUtf8, Utf8ToWide and WideToUtf8.
#include "platform/Unicode.h"

namespace platform {

// The number of UTF-16 code units the UTF-8 text converts to, which is what
// Windows counts as "characters" in its length limits.
std::size_t Utf16Length(std::string_view text);

// Letter case folded for ASCII only: the names the system compares without
// regard to case (registry keys, archive file names) are ASCII.
char AsciiLower(char c);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Orders as the case-folded texts would; for sorting case-insensitive names.
bool LessNoCase(std::string_view a, std::string_view b);

}  // namespace platform
