#include "platform/WinePrefixes.h"

namespace platform {

// On Windows the system's registry names the game; there are no prefixes.
std::vector<PrefixCandidate> HomePrefixDiscovery::Candidates() { return {}; }

std::string DefaultWinePrefixRule() { return {}; }

}  // namespace platform
