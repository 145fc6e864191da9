#include "platform/Services.h"

#include "platform/windows/Backend.h"

namespace platform {

// No Wine prefix: on Windows the system's own registry names the game.
const Services& SystemServices() {
  static Win32PathResolver paths;
  static Win32Registry registry;
  static Win32Mutexes mutexes;
  static KnownFolderPersonalFolder personal;
  static Win32FileAttributes attributes;
  static Win32Files files;
  static const Services services{&registry, &mutexes, &personal, &attributes, &paths, &files, nullptr};
  return services;
}

}  // namespace platform
