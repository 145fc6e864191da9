/*
 * Gives the UTF-8 console guard nothing to do here: both constructor and destructor are empty.
 */
#include "platform/Console.h"

namespace platform {

ScopedUtf8Console::ScopedUtf8Console() = default;

ScopedUtf8Console::~ScopedUtf8Console() = default;

}  // namespace platform
