// The copy both backends make: written beside the target under a name of
// its own, flushed, and renamed into place, so that a failed copy leaves no
// partial target and an existing one as it was.
#pragma once

#include <string_view>

#include "platform/File.h"

namespace platform {

bool CopyBesideAndReplace(IFiles& files, std::string_view from, std::string_view to);

}  // namespace platform
