#include "platform/WinePrefix.h"

#include <cstdlib>

#include "res/Format.h"
#include "res/strings.h"

namespace platform {

// Windows programs do not run inside a prefix: the system's own registry and
// documents folder are the ones to use, and a prefix named anyway is not
// read.
WinePrefix::WinePrefix(std::string folder) : folder_(), registry_(std::string()) { (void)folder; }

bool WinePrefix::MapWindowsPath(std::string_view windowsPath, std::string* path, std::string* why) {
  (void)path;
  *why = res::FormatString(res::IDS_WINE_NO_PREFIX_TO_MAP_ON_WINDOWS, {windowsPath});
  return false;
}

bool WinePrefix::DocumentsFolder(std::string*, std::string* why) {
  *why = res::LoadString(res::IDS_WINE_NO_PREFIX_ON_WINDOWS);
  return false;
}

std::string DefaultWinePrefix() { return {}; }

std::vector<std::string> WineUserNames() {
  std::vector<std::string> names;
  const char* login = std::getenv("USERNAME");
  if (login && *login) names.push_back(login);
  if (names.empty() || names.front() != kProtonUserName) names.push_back(kProtonUserName);
  return names;
}

}  // namespace platform
