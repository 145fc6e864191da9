#include "platform/WinePrefix.h"

#include <cstdlib>

namespace platform {

// Windows programs do not run inside a prefix: the system's own registry and
// documents folder are the ones to use, and a prefix named anyway is not
// read.
WinePrefix::WinePrefix(std::string folder) : folder_(), registry_(std::string()) { (void)folder; }

bool WinePrefix::MapWindowsPath(std::string_view windowsPath, std::string* path, std::string* why) {
  (void)path;
  *why = "no Wine prefix to map \"" + std::string(windowsPath) + "\" through on Windows";
  return false;
}

bool WinePrefix::DocumentsFolder(std::string*, std::string* why) {
  *why = "no Wine prefix on Windows";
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
