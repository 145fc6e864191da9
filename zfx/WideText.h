// The toolkit's wide text is converted by the system's one UTF-8 converter
// (platform/Unicode.h); these names remain for the toolkit's callers.
#pragma once

#include "platform/Unicode.h"

namespace zfx {

using platform::Utf8ToWide;
using platform::WideToUtf8;

}  // namespace zfx
