#include "platform/ProcessScan.h"

namespace platform {

// On Windows the game's named mutex tells whether it runs; no process is
// looked at. (The path helpers of the scan have no use here.)
bool ProcessRunsFrom(std::string_view, IWinePrefix*) { return false; }

}  // namespace platform

namespace platform {

// No prefixes to compare on Windows: a path stands for itself.
std::string CanonicalPath(std::string_view path) { return std::string(path); }

}  // namespace platform
